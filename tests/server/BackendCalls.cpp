/*
 * Sends HTTP requests as form posts and folds the replies to sign-in and renewal into one SignIn
 * value. Both go through postForm and readSignIn, so a refresh token taken from either reply can
 * be handed to renew, which returns it as a cookie. Nothing is kept between calls: the caller
 * carries the tokens.
 */
#include "tests/server/BackendCalls.h"

#include <nlohmann/json.hpp>

namespace servertest {
using testing_support::ServerProcess;
using testing_support::TempFolder;
namespace {

BackendCalls::SignIn readSignIn(const httplib::Result& res) {
    BackendCalls::SignIn s;
    // With no reply at all the status stays 0, so a comparison with any HTTP status fails.
    if (!res) return s;
    s.status = res->status;
    s.body = res->body;
    s.setCookie = res->get_header_value("Set-Cookie");
    s.refreshToken = BackendCalls::cookieValueAsTheAppReadsIt(s.setCookie);
    // Parsing without exceptions turns a body that is not JSON into a discarded value; is_object()
    // is then false and accessToken stays empty.
    auto j = nlohmann::json::parse(res->body, nullptr, false);
    if (j.is_object() && j.contains("access_token") && j["access_token"].is_string()) {
        s.accessToken = j["access_token"].get<std::string>();
    }
    return s;
}

}  // namespace

std::string BackendCalls::cookieValueAsTheAppReadsIt(const std::string& setCookie) {
    auto first = setCookie.find('=');
    if (first == std::string::npos) return {};
    auto second = setCookie.find('=', first + 1);
    // From "refreshToken=abc; Path=/" this takes "abc; Path", the text between the two "=", and
    // the cut at ";" leaves "abc". A value that itself holds "=" ends there: "ab==" reads as "ab".
    std::string piece = setCookie.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    return piece.substr(0, piece.find(';'));
}

httplib::Result BackendCalls::postForm(const ServerProcess& server, const std::string& path,
                                       const httplib::Params& form, const httplib::Headers& headers) {
    auto client = server.client();
    std::string body = httplib::detail::params_to_query_str(form);
    return client->Post(path.c_str(), headers, body, "application/x-www-form-urlencoded");
}

BackendCalls::SignIn BackendCalls::signIn(const ServerProcess& server, const std::string& email,
                                          const std::string& password) {
    return readSignIn(postForm(server, "/login", {{"email", email}, {"password", password}}));
}

BackendCalls::SignIn BackendCalls::renew(const ServerProcess& server, const std::string& refreshToken) {
    return readSignIn(postForm(server, "/login/refresh", {}, cookie(refreshToken)));
}

httplib::Headers BackendCalls::bearer(const std::string& accessToken) {
    return {{"Authorization", "Bearer " + accessToken}};
}

httplib::Headers BackendCalls::cookie(const std::string& refreshToken) {
    return {{"Cookie", "refreshToken=" + refreshToken}};
}

}  // namespace servertest
