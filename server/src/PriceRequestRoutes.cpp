#include "server/src/PriceRequestRoutes.h"

#include "server/src/FieldText.h"
#include "server/src/FormPost.h"
#include "server/src/RequestCredentials.h"

#include "engine/core/Log.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace server {
namespace {

constexpr const char* kText = "text/plain; charset=utf-8";
constexpr const char* kJson = "application/json; charset=utf-8";

// Cleans every text of the value in place (FieldText); the refusal naming the first field that
// cannot be, as "values[2].item.name".
std::optional<std::string> cleanTexts(nlohmann::json& value, const std::string& name) {
    if (value.is_string()) {
        auto cleaned = FieldText::clean(value.get_ref<const std::string&>());
        if (!cleaned) return FieldText::refusal(name);
        value = std::move(*cleaned);
    } else if (value.is_object()) {
        for (auto& [key, member] : value.items())
            if (auto problem = cleanTexts(member, name + "." + key)) return problem;
    } else if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i)
            if (auto problem = cleanTexts(value[i], name + "[" + std::to_string(i) + "]")) return problem;
    }
    return std::nullopt;
}

// The basket lines: texts cleaned, each line's amount a whole number from 1 to 2^31 - 1.
std::optional<std::string> cleanBasket(nlohmann::json& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string name = "values[" + std::to_string(i) + "]";
        auto& line = lines[i];
        if (!line.is_object()) return "The field " + name + " is not a basket line.";
        auto amount = line.find("amount");
        const bool whole = amount != line.end() && (amount->is_number_unsigned() || amount->is_number_integer());
        if (!whole || amount->get<std::int64_t>() < 1 || amount->get<std::int64_t>() > INT32_MAX)
            return FieldText::amountRefusal(name + ".amount");
        if (auto problem = cleanTexts(line, name)) return problem;
    }
    return std::nullopt;
}

}  // namespace

PriceRequestRoutes::PriceRequestRoutes(ServerContext& context) : context_(context) {}

void PriceRequestRoutes::install(httplib::Server& server) {
    FormPost::on(server, "/requestPersonalInformation", [this](const httplib::Request& req, httplib::Response& res) {
        requestPersonalInformation(req, res);
    });
    FormPost::on(server, "/savePersonalInformation", [this](const httplib::Request& req, httplib::Response& res) {
        savePersonalInformation(req, res);
    });
    FormPost::on(server, kMailLayoutPath, [this](const httplib::Request& req, httplib::Response& res) { mailLayout(req, res); });
    FormPost::on(server, "/requestPriceHandler",
                [this](const httplib::Request& req, httplib::Response& res) { priceHandler(req, res); });
    FormPost::on(server, "/requestprice/", [this](const httplib::Request& req, httplib::Response& res) { basketRequest(req, res); });
}

// Empty both when the request carries no bearer token and when the token belongs to no account, so
// callers need a single check.
std::optional<std::int64_t> PriceRequestRoutes::bearerAccount(const httplib::Request& req) const {
    auto token = RequestCredentials::bearerToken(req);
    return token ? context_.sessions.accountOfAccessToken(*token) : std::nullopt;
}

void PriceRequestRoutes::requestPersonalInformation(const httplib::Request& req, httplib::Response& res) {
    // An empty reply on refusal: the app then leaves its fields as they are.
    auto accountId = bearerAccount(req);
    auto values = RequestCredentials::formValues(req);
    auto email = values.find("email");
    auto token = values.find("token");
    if (!accountId || email == values.end() || token == values.end()) {
        res.status = 401;
        return;
    }
    // The e-mail and the refresh token sent in the form must both be this account's.
    auto account = context_.accounts.find(*accountId);
    // Three sources must agree: the access token names the account, the refresh token must name
    // the same one, and the normalised form e-mail must equal the stored address. The test below
    // checks both optionals before it reads them.
    auto tokenAccount = context_.sessions.accountOfRefreshToken(token->second);
    if (!account || !tokenAccount || *tokenAccount != *accountId ||
        Accounts::normaliseEmail(email->second) != account->email) {
        res.status = 403;
        return;
    }
    auto saved = context_.personalInformation.load(*accountId);
    PersonalInformation::Values v;
    if (saved) {
        v = *saved;
    } else {
        v[4] = account->email;  // billing e-mail
        v[9] = account->email;  // delivery e-mail
    }
    res.set_content(PersonalInformation::replyText(v), kText);
}

void PriceRequestRoutes::savePersonalInformation(const httplib::Request& req, httplib::Response& res) {
    auto accountId = bearerAccount(req);
    if (!accountId) {
        res.status = 401;
        return;
    }
    auto values = RequestCredentials::formValues(req);
    PersonalInformation::Values v;
    for (std::size_t i = 0; i < v.size(); ++i) {
        auto it = values.find(PersonalInformation::keys()[i]);
        // The limit counts bytes, not letters: 255 pass, while 128 two-byte letters make 256 and
        // are refused. An empty value is accepted, an absent key is not.
        if (it == values.end() || it->second.size() > 255) {
            res.status = 400;
            res.set_content(std::string("missing or too long: ") + PersonalInformation::keys()[i], kText);
            return;
        }
        v[i] = it->second;
    }
    // Reached only when all ten values have passed, so a refused form leaves the saved row
    // untouched.
    context_.personalInformation.save(*accountId, v);
    res.set_content("1", kText);
}

void PriceRequestRoutes::mailLayout(const httplib::Request& req, httplib::Response& res) {
    // Empty when refused: the app treats an empty layout as "cannot compose the mail".
    if (!bearerAccount(req)) {
        res.status = 401;
        return;
    }
    res.set_content(context_.mailLayout.text(), "text/html; charset=utf-8");
}

void PriceRequestRoutes::priceHandler(const httplib::Request& req, httplib::Response& res) {
    auto token = RequestCredentials::cookie(req, "refreshToken");
    auto accountId = token ? context_.sessions.accountOfRefreshToken(*token) : std::nullopt;
    auto account = accountId ? context_.accounts.find(*accountId) : std::nullopt;
    if (!account) {
        res.status = 401;
        res.set_content("Unauthorized", kText);
        return;
    }
    auto values = RequestCredentials::formValues(req);
    std::map<std::string, std::string> fill;
    for (const char* key : MailLayout::keys()) {
        auto it = values.find(key);
        if (it == values.end()) {
            res.status = 400;
            res.set_content(std::string("missing value: ") + key, kText);
            return;
        }
        auto cleaned = FieldText::clean(it->second);
        if (!cleaned) {
            res.status = 400;
            res.set_content(FieldText::refusal(key), kText);
            return;
        }
        fill[key] = std::move(*cleaned);
    }
    if (!MailLayout::amountsInRange(fill["ITEMS"])) {
        res.status = 400;
        res.set_content(FieldText::amountRefusal("ITEMS"), kText);
        return;
    }
    // The orderer is who signed in, whatever the form claims.
    fill["MAIL_ORDERER"] = account->email;
    std::string mail = "From: PartsView <no-reply@partsview.test>\r\n"
                       "To: " + context_.options.serviceDesk + "\r\n"
                       "Reply-To: " + account->email + "\r\n"
                       "Subject: Price request from " + account->email + "\r\n"
                       "MIME-Version: 1.0\r\n"
                       "Content-Type: text/html; charset=utf-8\r\n"
                       "\r\n" +
                       context_.mailLayout.fill(fill);
    auto written = context_.outbox.put("price-request", mail);
    context_.mailQueue.enqueue(written.messageId, context_.options.serviceDesk, written.text);
    const auto& file = written.file;
    engine::Log::line("[PriceRequestRoutes] price-request mail of account " + std::to_string(account->id) + ": " +
                      file.filename().string());
    res.set_content("Your price request has been sent to the service desk.", kText);
}

void PriceRequestRoutes::basketRequest(const httplib::Request& req, httplib::Response& res) {
    auto accountId = bearerAccount(req);
    if (!accountId) {
        res.status = 401;
        res.set_content(R"({"errors":"Unauthenticated."})", kJson);
        return;
    }
    auto body = nlohmann::json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object() || !body.contains("values") || !body["values"].is_array()) {
        res.status = 400;
        res.set_content(R"({"errors":"The body must be a JSON object with a \"values\" array."})", kJson);
        return;
    }
    const nlohmann::json sent = body;
    if (auto problem = cleanBasket(body["values"])) {
        res.status = 400;
        res.set_content(nlohmann::json{{"errors", *problem}}.dump(), kJson);
        return;
    }
    // Kept as sent unless cleaning changed a text.
    auto id = context_.basketRequests.store(*accountId, body == sent ? req.body : body.dump());
    res.set_content(nlohmann::json{{"stored", id}, {"lines", body["values"].size()}}.dump(), kJson);
}

}  // namespace server
