#pragma once

#include "server/src/ServerContext.h"
#include "server/src/SignInThrottle.h"

#include <httplib.h>

namespace server {

// POST /login, POST /login/refresh, POST /register and GET /activate.
class AccountRoutes {
public:
    // The back end's text for a wrong address or password; the app shows "Invalid credentials."
    // for it. Every refused sign-in answers with it, since the app counts any other `errors`
    // text as a success.
    static constexpr const char* kWrongCredentials = "de email of het wachtwoord is niet correct";
    // The answer (429, with Retry-After) while an account or an address is held back; the app
    // shows it as it stands.
    static constexpr const char* kTooManyAttempts = "Too many sign-in attempts. Please try again later.";
    static constexpr const char* kTooManyRegistrations = "Too many registrations from this address. Please try again later.";

    explicit AccountRoutes(ServerContext& context);
    void install(httplib::Server& server);

private:
    void login(const httplib::Request& req, httplib::Response& res);
    void refresh(const httplib::Request& req, httplib::Response& res);
    void registerAccount(const httplib::Request& req, httplib::Response& res);
    void activate(const httplib::Request& req, httplib::Response& res);
    void setRefreshCookie(httplib::Response& res, const std::string& refreshToken) const;

    // Refuses with 429 when one of the keys is held back; true when it did.
    static bool heldBack(SignInThrottle& throttle, const std::string& key, httplib::Response& res, const char* message);

    ServerContext& context_;
    // Wrong passwords: 5 free per account, 100 per address (a whole office may share one), then
    // waits of 1 s doubling up to 15 minutes; an hour of quiet forgets them.
    SignInThrottle accountFailures_;
    SignInThrottle addressFailures_;
    // Registration attempts: 30 an hour per address.
    SignInThrottle registrations_;
};

}  // namespace server
