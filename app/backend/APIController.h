#pragma once

#include "app/backend/APICallTypes.h"
#include "engine/net/HttpTransfer.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Global {

// The app's only client of the back end: the table of calls, and three ways of sending them
// through the app-wide HTTPS client of engine::NetModule.
//  - the two PostAndResponseAsync forms block the main thread until the whole reply is in and
//    return its body (whatever the HTTP status); they carry the stored access token as bearer
//    header and, when one is stored, the refresh token as the "refreshToken" cookie;
//  - PostValues and StartJsonPost start a post and return; the frame loop's network poll
//    advances it, its outcome reaches the log, and a caller that must know it watches the
//    returned transfer once per frame.
// The replies to Login and AutoLogin hand a new refresh token back in a cookie, stored here.
// Nothing sent or received (tokens, cookies, form values, bodies) is ever written to the log.
class APIController {
public:
    // The largest body the back end takes for a price request, the mail's form as the basket's
    // JSON (some 60,000 lines); a larger one it refuses with 413 as soon as it is announced, and
    // closes the connection, so the app checks before it sends.
    static constexpr std::size_t kMaxPriceRequestBodyBytes = std::size_t{8} << 20;
    // The machine list may carry 100,000 machines of up to 512 bytes each.
    static constexpr std::uint64_t kMaxMachines = 100'000;
    static constexpr std::uint64_t kMaxMachineListReplyBytes = kMaxMachines * 512;
    // The most the reply of this call may hold; a larger one fails as a transport error.
    static std::uint64_t replyCap(APICallTypes type);

    // The bytes `values` take as a form body.
    static std::size_t formBodySize(const std::vector<std::pair<std::string, std::optional<std::string>>>& values);

    // Form values in the order they are sent; a value of none goes out as an empty value.
    using Values = std::vector<std::pair<std::string, std::optional<std::string>>>;

    // Full address of every call: GlobalControl::subDomainString() followed by the call's path.
    // Built once, at first use.
    static const std::map<APICallTypes, std::string>& URLDictionary();
    // The exact number of form values the blocking form exchange requires per call.
    static const std::map<APICallTypes, int>& PostCountDictionary();

    // Throws std::out_of_range("This API type is not defined or supported.") for a value
    // outside the enumeration.
    static std::string GetAPICallURL(APICallTypes apiType);

    // Blocking form exchange. method "POST" (exact) posts the values form-encoded; any other
    // text sends a GET without body (the values are then only counted). Returns the reply body,
    // or "" with nothing sent when the device is offline or the number of values differs from
    // PostCountDictionary. A failed exchange (network, TLS, time-out) is logged and thrown as
    // std::runtime_error. Pass APIController::Values{} for no values.
    static std::string PostAndResponseAsync(APICallTypes type, const Values& values, const std::string& method);

    // Blocking JSON exchange: with "POST" the text goes out as "application/json; charset=utf-8"
    // (none: an empty body); any other method sends a GET. "" with nothing sent when offline.
    // Failures as above.
    static std::string PostAndResponseAsync(APICallTypes type, const std::optional<std::string>& values,
                                            const std::string& method);

    // Background form post with the "refreshToken" cookie and no bearer header. Nothing is sent
    // without values or without a network: the transfer is then not valid(). Never throws;
    // errors reach the log, and the returned transfer (which may be dropped) says how it ended.
    static engine::HttpTransfer PostValues(APICallTypes type, const Values& values);

    // Background JSON post with the same credentials as the blocking exchanges. Not valid()
    // when offline (nothing sent). Throws only for a call outside the table or a missing store.
    static engine::HttpTransfer StartJsonPost(APICallTypes type, const std::string& json);

    // The text between the first "<body>" and the next "</body>" on the same line; "" when none.
    static std::string StripHTML(const std::string& html);

    // "Login", "requestPrice", ...: the call's name for log lines; "(undefined)" outside the table.
    static std::string callName(APICallTypes type);
};

}  // namespace Global
