#pragma once

#include <cstdint>

namespace Global {

// The back end's calls, one row each: the kind (its value is part of the app's contract: keep the
// values as they are), the protocol's path (letter case and trailing slashes matter), the number
// of form fields it posts, and the most its reply may hold (what the call can rightly carry; the
// sizes are APIController's). A new call is a row here plus its own request and record files.
#define PV_API_CALLS(ROW)                                                                        \
    ROW(Login, 0, "/login", 2, kShortReply)                                                      \
    ROW(AutoLogin, 1, "/login/refresh", 0, kShortReply)                                          \
    ROW(Register, 2, "/register", 14, kShortReply)                                               \
    ROW(GetMachineInfo, 3, "/machine/all", 0, APIController::kMaxMachineListReplyBytes)          \
    ROW(MinimalVersion, 4, "/minimalVersion", 0, kShortReply)                                    \
    ROW(AvailableVersion, 5, "/availableVersion", 0, kShortReply)                                \
    ROW(FetchAssetBundleURL, 6, "/requestDownload", 4, kShortReply)                              \
    ROW(FetchAssetBundle, 7, "/machine/", 0, 16 * kMiB)                                          \
    ROW(RequestMachineHandler, 8, "/requestMachineHandler", 0, kShortReply)                      \
    ROW(RequestMailLayout, 9, "/requestMailLayout", 0, 1 * kMiB)                                 \
    ROW(requestPersonalInformation, 10, "/requestPersonalInformation", 2, kShortReply)           \
    ROW(requestPriceHandler, 11, "/requestPriceHandler", 14, kShortReply)                        \
    ROW(savePersonalInformation, 12, "/savePersonalInformation", 10, kShortReply)                \
    ROW(requestPrice, 13, "/requestprice/", 1, kShortReply)

enum class APICallTypes : std::int32_t {
#define PV_API_CALL_ENUMERATOR(name, value, path, postCount, replyCap) name = value,
    PV_API_CALLS(PV_API_CALL_ENUMERATOR)
#undef PV_API_CALL_ENUMERATOR
};

}  // namespace Global
