#pragma once

#include "tests/support/ServerProcess.h"

#include <httplib.h>

#include <string>

namespace servertest {
using testing_support::ServerProcess;
using testing_support::TempFolder;

// The calls the app makes, as the app makes them (form posts, bearer header, refresh cookie).
class BackendCalls {
public:
    struct SignIn {
        int status = 0;
        std::string body;
        std::string setCookie;
        std::string accessToken;
        std::string refreshToken;  // as the app cuts it from the first Set-Cookie
    };

    static SignIn signIn(const ServerProcess& server, const std::string& email, const std::string& password);
    static SignIn renew(const ServerProcess& server, const std::string& refreshToken);
    static httplib::Result postForm(const ServerProcess& server, const std::string& path, const httplib::Params& form,
                                    const httplib::Headers& headers = {});
    static httplib::Headers bearer(const std::string& accessToken);
    static httplib::Headers cookie(const std::string& refreshToken);
    // The app's reading of a refresh cookie: between the first "=" and the next ";".
    static std::string cookieValueAsTheAppReadsIt(const std::string& setCookie);
};

}  // namespace servertest
