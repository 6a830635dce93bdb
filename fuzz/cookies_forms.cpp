// What arrives in headers and forms: the app's reading of Set-Cookie headers, and the back
// end's reading of Cookie and Authorization headers and of a registration form.
#include <cstddef>
#include <cstdint>
#include <string>

#include <httplib.h>

#include "engine/net/HttpResponse.h"
#include "server/src/RegistrationForm.h"
#include "server/src/RequestCredentials.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietLog();
    const std::string text = fuzz::text(data, size);
    const std::size_t cut = text.find('\n');
    const std::string header = text.substr(0, cut);
    const std::string form = cut == std::string::npos ? std::string() : text.substr(cut + 1);

    engine::HttpResponse response;
    response.headers = {{"Set-Cookie", header}, {"set-cookie", form}};
    (void)response.cookie("refreshToken");
    (void)response.headerValues("Set-Cookie");

    httplib::Request req;
    req.headers.emplace("Cookie", header);
    req.headers.emplace("Authorization", header);
    (void)server::RequestCredentials::cookie(req, "refreshToken");
    (void)server::RequestCredentials::bearerToken(req);
    httplib::detail::parse_query_text(form, req.params);
    server::RegistrationForm registration(server::RequestCredentials::formValues(req));
    (void)registration.problems();
    return 0;
}
