#pragma once

#include "server/src/ServerContext.h"

#include <httplib.h>

namespace server {

// POST /login, POST /login/refresh, POST /register and GET /activate.
class AccountRoutes {
public:
    // The back end's text for a wrong address or password; the app shows "Invalid credentials."
    // for it. Every refused sign-in answers with it, since the app counts any other `errors`
    // text as a success.
    static constexpr const char* kWrongCredentials = "de email of het wachtwoord is niet correct";

    explicit AccountRoutes(ServerContext& context);
    void install(httplib::Server& server);

private:
    void login(const httplib::Request& req, httplib::Response& res);
    void refresh(const httplib::Request& req, httplib::Response& res);
    void registerAccount(const httplib::Request& req, httplib::Response& res);
    void activate(const httplib::Request& req, httplib::Response& res);
    void setRefreshCookie(httplib::Response& res, const std::string& refreshToken) const;

    ServerContext& context_;
};

}  // namespace server
