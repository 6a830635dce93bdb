/*
 * Serves the account side of the HTTP API: sign-in, renewal of a session, registration and the
 * activation link. Each handler follows the same path: read the form, cookie or query, write an
 * error reply and return at the first refusal, then let the shared ServerContext do the work and
 * write the success reply. Sign-in and registration also pass through throttles that must be asked
 * before the work and told of attempts afterwards or up front. An account goes through
 * registration, then activation by the mailed link, before login hands out tokens that refresh can
 * renew.
 */
#include "server/src/AccountRoutes.h"

#include "server/src/HtmlText.h"
#include "server/src/RegistrationForm.h"
#include "server/src/FormPost.h"
#include "server/src/RequestCredentials.h"

#include "engine/core/Log.h"

#include <nlohmann/json.hpp>

namespace server {
namespace {

constexpr const char* kJson = "application/json; charset=utf-8";

// A null reason leaves the "reason" key out altogether, so a client sees it only where a handler
// names one, as for an account not yet activated.
void refuseSignIn(httplib::Response& res, int status, const char* reason) {
    nlohmann::ordered_json body = {{"errors", AccountRoutes::kWrongCredentials}};
    if (reason) body["reason"] = reason;
    res.status = status;
    res.set_content(body.dump(), kJson);
}

// Both arguments are plain text and are escaped here, so callers may insert values such as an
// email address directly; markup passed in would show up as literal characters.
std::string page(const std::string& title, const std::string& text) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + HtmlText::escape(title) +
           "</title></head><body><h1>" + HtmlText::escape(title) + "</h1><p>" + HtmlText::escape(text) +
           "</p></body></html>\n";
}

}  // namespace

// The first two throttles work as a pair in login, one keyed by normalised email and one by remote
// address; the third counts registrations by remote address.
AccountRoutes::AccountRoutes(ServerContext& context)
    : context_(context),
      accountFailures_(context.database, "sign-in account", 5, std::chrono::minutes(15), std::chrono::hours(1)),
      addressFailures_(context.database, "sign-in address", 100, std::chrono::minutes(15), std::chrono::hours(1)),
      registrations_(context.database, "registration address", 30, std::chrono::hours(1), std::chrono::hours(1)) {}

// The handlers capture this, so the object must outlive the server's use of them.
void AccountRoutes::install(httplib::Server& server) {
    FormPost::on(server, "/login", [this](const httplib::Request& req, httplib::Response& res) { login(req, res); });
    FormPost::on(server, "/login/refresh", [this](const httplib::Request& req, httplib::Response& res) { refresh(req, res); });
    FormPost::on(server, "/register",
                [this](const httplib::Request& req, httplib::Response& res) { registerAccount(req, res); });
    server.Get("/activate", [this](const httplib::Request& req, httplib::Response& res) { activate(req, res); });
}

// Used by both login and refresh, so each successful renewal replaces the client's cookie and
// restarts its Max-Age.
void AccountRoutes::setRefreshCookie(httplib::Response& res, const std::string& refreshToken) const {
    // The only Set-Cookie of the reply, the token first: the app reads the value between the
    // first "=" and the next ";".
    res.set_header("Set-Cookie", "refreshToken=" + refreshToken + "; Path=/; Max-Age=" +
                                     std::to_string(context_.sessions.refreshLifetime().count()) +
                                     "; HttpOnly; Secure; SameSite=Strict");
}

// True means the 429 reply is already written and the caller must return at once. It only asks the
// throttle; counting is left to the callers' record(). HTTP clients read a numeric Retry-After as
// seconds, so the wait has to be counted in seconds.
bool AccountRoutes::heldBack(SignInThrottle& throttle, const std::string& key, httplib::Response& res, const char* message) {
    auto wait = throttle.retryAfter(key);
    if (!wait) return false;
    res.status = 429;
    res.set_header("Retry-After", std::to_string(wait->count()));
    res.set_content(nlohmann::ordered_json{{"errors", message}}.dump(), kJson);
    return true;
}

void AccountRoutes::login(const httplib::Request& req, httplib::Response& res) {
    auto values = RequestCredentials::formValues(req);
    auto email = values.find("email");
    auto password = values.find("password");
    if (email == values.end() || password == values.end() || email->second.empty() || password->second.empty()) {
        refuseSignIn(res, 400, nullptr);
        return;
    }
    // Checked before any hashing: a held-back guesser costs the server nothing.
    const std::string accountKey = Accounts::normaliseEmail(email->second);
    // The address is asked first, and the short circuit means at most one of the two throttles
    // writes a reply.
    if (heldBack(addressFailures_, req.remote_addr, res, kTooManyAttempts) || heldBack(accountFailures_, accountKey, res, kTooManyAttempts)) {
        engine::Log::line("[AccountRoutes] sign-in held back after repeated failures");
        return;
    }
    auto result = context_.accounts.signIn(email->second, password->second);
    if (result.outcome == Accounts::SignInOutcome::WrongCredentials) {
        // One wrong sign-in counts twice, against the account and against the address, so guesses
        // spread over many emails still add up for their sender.
        accountFailures_.record(accountKey);
        addressFailures_.record(req.remote_addr);
        refuseSignIn(res, 401, nullptr);
        return;
    }
    // A right password clears the account's count even when the account is not activated, since
    // this comes before that check. The address count stays, so signing in to one account does not
    // wipe out failures against others.
    accountFailures_.clear(accountKey);
    if (result.outcome == Accounts::SignInOutcome::NotActivated) {
        // Told only to whoever knows the password.
        refuseSignIn(res, 403, "not_activated");
        return;
    }
    // The dereference relies on both refusing outcomes having returned above.
    const Account& account = *result.account;
    auto tokens = context_.sessions.issue(account.id);
    setRefreshCookie(res, tokens.refreshToken);
    nlohmann::ordered_json body = {{"email", account.email},
                           {"dealer_name", account.dealerName},
                           {"dealer_phone_number", account.dealerPhoneNumber},
                           {"access_token", tokens.accessToken},
                           {"token_type", "Bearer"},
                           {"expires_in", context_.sessions.accessLifetime().count()}};
    res.set_content(body.dump(), kJson);
}

void AccountRoutes::refresh(const httplib::Request& req, httplib::Response& res) {
    auto token = RequestCredentials::cookie(req, "refreshToken");
    // A missing cookie and a token that renew() turns down end in the same 401 with the body
    // "false".
    auto renewal = token ? context_.sessions.renew(*token) : std::nullopt;
    if (!renewal) {
        res.status = 401;
        res.set_content("false", "text/plain; charset=utf-8");
        return;
    }
    setRefreshCookie(res, renewal->tokens.refreshToken);
    nlohmann::ordered_json body = {{"access_token", renewal->tokens.accessToken},
                           {"token_type", "Bearer"},
                           {"expires_in", context_.sessions.accessLifetime().count()}};
    res.set_content(body.dump(), kJson);
}

void AccountRoutes::registerAccount(const httplib::Request& req, httplib::Response& res) {
    if (heldBack(registrations_, req.remote_addr, res, kTooManyRegistrations)) return;
    // Recorded before the form is checked, so attempts refused with 422 use up the allowance too.
    registrations_.record(req.remote_addr);
    RegistrationForm form(RequestCredentials::formValues(req));
    if (!form.problems().empty()) {
        res.status = 422;
        res.set_content(RegistrationForm::joinPieces(form.problems()), "text/plain; charset=utf-8");
        return;
    }
    const Registration& r = form.registration();
    std::filesystem::path file;
    // The callback fills in file by reference for the log line below, which is reached only when
    // an id came back. Its path "/activate" and parameter "token" must match the route in
    // install() and what activate() reads.
    auto id = context_.accounts.registerAccount(r, context_.options.activationLifetime, [&](std::int64_t, const std::string& token) {
        std::string link = context_.origin + "/activate?token=" + token;
        // Mail lines end in CRLF, and the empty line separates the headers from the text; a header
        // added after it would become part of the body.
        std::string mail = "From: PartsView <no-reply@partsview.test>\r\n"
                           "To: " + Accounts::normaliseEmail(r.email) + "\r\n"
                           "Subject: Activate your PartsView account\r\n"
                           "Content-Type: text/plain; charset=utf-8\r\n"
                           "\r\n"
                           "Welcome to PartsView.\r\n"
                           "\r\n"
                           "Open this link to activate your account:\r\n" +
                           link + "\r\n";
        auto written = context_.outbox.put("activation", mail);
        // Under the account's transaction: the account, its link and its queued mail together.
        context_.mailQueue.enqueueLocked(written.messageId, Accounts::normaliseEmail(r.email), written.text);
        file = written.file;
    });
    if (!id) {
        res.status = 422;
        res.set_content(RegistrationForm::takenEmailPiece(), "text/plain; charset=utf-8");
        return;
    }
    engine::Log::line("[AccountRoutes] registered account " + std::to_string(*id) + ", activation mail " +
                      file.filename().string());
    res.set_content("1", "text/plain; charset=utf-8");
}

void AccountRoutes::activate(const httplib::Request& req, httplib::Response& res) {
    std::string token = req.has_param("token") ? req.get_param_value("token") : std::string();
    // An absent and an empty token are treated alike and never reach the account lookup; each
    // failure gives the same page, whatever its cause.
    auto account = token.empty() ? std::nullopt : context_.accounts.activate(token);
    if (!account) {
        res.status = 400;
        res.set_content(page("Activation failed", "This activation link is not valid, has been used or has expired."),
                        "text/html; charset=utf-8");
        return;
    }
    res.set_content(page("Account activated", "Your PartsView account " + account->email +
                                                  " is active. You can sign in in the app now."),
                    "text/html; charset=utf-8");
}

}  // namespace server
