#include "app/backend/APIController.h"

#include "app/backend/UntrustedServerError.h"

#include "app/backend/Pcre2Pattern.h"
#include "app/core/GlobalControl.h"
#include "app/core/SaveData.h"
#include "engine/core/Log.h"
#include "engine/net/CharsetDecoder.h"
#include "engine/net/HttpClient.h"
#include "engine/net/HttpRequest.h"
#include "engine/net/HttpResponse.h"
#include "engine/net/NetModule.h"

#include <stdexcept>

using engine::HttpRequest;
using engine::HttpResponse;
using engine::Log;

namespace Global {
namespace {

constexpr const char* kUndefinedType = "This API type is not defined or supported.";

struct CallEntry {
    APICallTypes type;
    const char* name;
    const char* path;
    int postCount;
    std::uint64_t replyCap;  // the most its reply may hold: what the call can rightly carry
};

constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = 1024 * kKiB;
// A short answer: a status text, tokens, a field list, a version.
constexpr std::uint64_t kShortReply = 64 * kKiB;

constexpr CallEntry kCalls[] = {
#define PV_API_CALL_ROW(name, value, path, postCount, replyCap) {APICallTypes::name, #name, path, postCount, replyCap},
    PV_API_CALLS(PV_API_CALL_ROW)
#undef PV_API_CALL_ROW
};

std::uint64_t replyCapOf(APICallTypes type) {
    for (const auto& c : kCalls)
        if (c.type == type) return c.replyCap;
    return kShortReply;
}

// Keeps the order of the values and sends one without content as an empty field, so the number of
// fields stays the same.
HttpRequest::Fields formFields(const APIController::Values& values) {
    HttpRequest::Fields fields;
    fields.reserve(values.size());
    for (const auto& [name, value] : values) fields.emplace_back(name, value.value_or(""));
    return fields;
}

// The store must exist before any exchange: the tokens live there.
bool storeReady(const char* operation) {
    // Only reports the state; the caller decides what follows. readCredentials throws, PostValues
    // returns an empty transfer.
    if (SaveData::SD != nullptr) return true;
    Log::line(std::string("[APIController:") + operation +
              "] The local store does not exist yet; create the SaveData object before calling the back end.");
    return false;
}

// The cookie and the bearer header that every blocking exchange carries.
struct Credentials {
    // Absent means that no cookie is sent, unlike an empty token, which would go out as an empty
    // cookie.
    std::optional<std::string> refreshToken;
    std::string bearer;
};

Credentials readCredentials(APICallTypes type) {
    if (!storeReady("PostAndResponseAsync")) throw std::logic_error("The local store (SaveData) does not exist yet.");
    Credentials c;
    c.refreshToken = GlobalControl::getToken();
    // The cookie belongs to the call's address; an undefined call fails here, before anything else.
    if (c.refreshToken) APIController::GetAPICallURL(type);
    // No stored bearer token is no error here: the header is then set from an empty string, as
    // before the first sign-in.
    c.bearer = SaveData::SD->read("bearer.txt", false).value_or("");
    return c;
}

// Sends on the main thread and waits for the whole reply; stores a new refresh token for the
// sign-in and renewal calls.
std::string exchange(APICallTypes type, HttpRequest request, const Credentials& credentials) {
    request.maxReplyBytes = replyCapOf(type);
    // A full machine list is tens of megabytes: the back end takes a while to make it and a
    // phone's network a while to bring it.
    request.largeReply = type == APICallTypes::GetMachineInfo;
    if (credentials.refreshToken) request.addCookie("refreshToken", *credentials.refreshToken);
    request.setBearer(credentials.bearer);
    HttpResponse response = engine::NetModule::client().send(request);
    if (response.untrustedPeer) throw UntrustedServerError(response.errorText);
    if (response.transportError) throw std::runtime_error(response.errorText);
    if (type == APICallTypes::Login || type == APICallTypes::AutoLogin) {
        // Only the cookie named "refreshToken" counts, its whole value (which may hold "="),
        // without attributes. A failed store leaves the old token in place.
        try {
            if (auto token = response.cookie("refreshToken")) SaveData::SD->save("token.txt", *token);
        } catch (const std::exception&) {
        }
    }
    return engine::CharsetDecoder::bodyText(response);
}

void reportUnhandled(const std::string& message) {
    Log::line("[APIController:PostValues] Unhandled error: " + message);
}

// The log line of a background exchange's outcome.
engine::HttpClient::Completion outcomeLogger(std::string operation, std::string name) {
    // The strings are moved into the closure because it runs when the transfer completes, after
    // the starting method has returned.
    return [operation = std::move(operation), name = std::move(name)](const HttpResponse& response) {
        const std::string prefix = "[APIController:" + operation + "] ";
        // Tested first, since a transfer that failed has no answer whose status could be logged.
        if (response.transportError) {
            Log::line(response.errorText);
            if (operation == "PostValues") reportUnhandled(response.errorText);
            else Log::line(prefix + name + " failed: " + response.errorText);
        } else if (response.ok()) {
            // The reply body may carry personal data: its size is logged, not its text.
            Log::line(prefix + name + " answered " + std::to_string(response.status) + " (" +
                      std::to_string(response.body.size()) + " bytes).");
        } else {
            // The reason may be missing, as in HTTP/2, so the line reads "404 Not Found" or just
            // "404".
            std::string status = std::to_string(response.status);
            if (!response.reason.empty()) status += " " + response.reason;
            Log::line(prefix + name + " answered " + status + ".");
        }
    };
}

}  // namespace

// Built on the first call and kept for the rest of the run, so a later change of the subdomain
// string does not reach these addresses.
const std::map<APICallTypes, std::string>& APIController::URLDictionary() {
    static const std::map<APICallTypes, std::string> table = [] {
        std::map<APICallTypes, std::string> t;
        for (const auto& c : kCalls) t.emplace(c.type, GlobalControl::subDomainString() + c.path);
        return t;
    }();
    return table;
}

const std::map<APICallTypes, int>& APIController::PostCountDictionary() {
    static const std::map<APICallTypes, int> table = [] {
        std::map<APICallTypes, int> t;
        for (const auto& c : kCalls) t.emplace(c.type, c.postCount);
        return t;
    }();
    return table;
}

std::string APIController::GetAPICallURL(APICallTypes apiType) {
    const auto& table = URLDictionary();
    auto it = table.find(apiType);
    if (it == table.end()) throw std::out_of_range(kUndefinedType);
    return it->second;
}

// Gives a text for an unknown kind and does not throw, because it only serves log lines.
std::string APIController::callName(APICallTypes type) {
    for (const auto& c : kCalls)
        if (c.type == type) return c.name;
    return "(undefined)";
}

// Blocks until the reply is there, despite its name. An empty string can mean no connection, a
// wrong number of values or an empty reply; an undefined kind or a failed transfer throws.
std::string APIController::PostAndResponseAsync(APICallTypes type, const Values& values, const std::string& method) {
    // Comes before the connection check and outside the try block: a missing store throws even
    // when offline, and that error is not logged again here.
    Credentials credentials = readCredentials(type);
    if (!GlobalControl::hasInternetConnection()) return "";
    try {
        const auto& counts = PostCountDictionary();
        auto count = counts.find(type);
        if (count == counts.end()) throw std::out_of_range(kUndefinedType);
        // Login expects 2 values, so 3 give an empty reply without any request. The renewal
        // expects 0 and passes with an empty list. The check applies to a GET as well.
        if (values.size() != static_cast<std::size_t>(count->second)) return "";
        std::string url = GetAPICallURL(type);
        // Only the exact "POST" posts; any other text (also "post") sends a GET.
        HttpRequest request = method == "POST" ? HttpRequest::postForm(url, formFields(values)) : HttpRequest::get(url);
        return exchange(type, std::move(request), credentials);
    } catch (const std::exception& e) {
        Log::line(e.what());
        // Logged here and passed on, so the sign-in and registration forms can tell the user that
        // the server was not reached.
        throw;
    }
}

// The JSON version has no count to check. An absent body is posted as empty text, and a GET
// ignores it.
std::string APIController::PostAndResponseAsync(APICallTypes type, const std::optional<std::string>& values,
                                                const std::string& method) {
    Credentials credentials = readCredentials(type);
    if (!GlobalControl::hasInternetConnection()) return "";
    try {
        std::string url = GetAPICallURL(type);
        HttpRequest request = method == "POST" ? HttpRequest::postJson(url, values.value_or("")) : HttpRequest::get(url);
        return exchange(type, std::move(request), credentials);
    } catch (const std::exception& e) {
        Log::line(e.what());
        throw;
    }
}

engine::HttpTransfer APIController::PostValues(APICallTypes type, const Values& values) {
    std::string url;
    std::string token;
    try {
        if (!storeReady("PostValues")) return {};
        url = GetAPICallURL(type);
        token = GlobalControl::getToken().value_or("");  // the cookie goes out even when empty
    } catch (const std::exception& e) {
        reportUnhandled(e.what());
        return {};
    }
    if (values.empty() || !GlobalControl::hasInternetConnection()) return {};

    HttpRequest request = HttpRequest::postForm(url, formFields(values));
    request.maxReplyBytes = replyCapOf(type);
    request.addCookie("refreshToken", token);
    try {
        return engine::NetModule::client().start(request, outcomeLogger("PostValues", callName(type)));
    } catch (const std::exception& e) {
        Log::line(e.what());
        reportUnhandled(e.what());
        return {};
    }
}

engine::HttpTransfer APIController::StartJsonPost(APICallTypes type, const std::string& json) {
    Credentials credentials = readCredentials(type);
    std::string url = GetAPICallURL(type);
    if (!GlobalControl::hasInternetConnection()) return {};
    HttpRequest request = HttpRequest::postJson(url, json);
    request.maxReplyBytes = replyCapOf(type);
    if (credentials.refreshToken) request.addCookie("refreshToken", *credentials.refreshToken);
    request.setBearer(credentials.bearer);
    return engine::NetModule::client().start(request, outcomeLogger("StartJsonPost", callName(type)));
}

std::uint64_t APIController::replyCap(APICallTypes type) { return replyCapOf(type); }

std::size_t APIController::formBodySize(const Values& values) {
    return HttpRequest::formEncode(formFields(values)).size();
}

std::string APIController::StripHTML(const std::string& html) {
    // Compiled once, on first use. The lazy group stops at the first closing tag and needs at
    // least one character: "<body>Hi</body>" gives "Hi", while "<body></body>" or a text without
    // the tags gives an empty string.
    static const Pcre2Pattern body("<body>(.+?)</body>");
    return body.firstGroup(html, 1).value_or("");
}

}  // namespace Global
