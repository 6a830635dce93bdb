#pragma once

#include <cstdint>

namespace Global {

// The back end's call kinds. The values are part of the app's contract: keep them as they are.
enum class APICallTypes : std::int32_t {
    Login = 0,
    AutoLogin = 1,
    Register = 2,
    GetMachineInfo = 3,
    MinimalVersion = 4,
    AvailableVersion = 5,
    FetchAssetBundleURL = 6,
    FetchAssetBundle = 7,
    RequestMachineHandler = 8,
    RequestMailLayout = 9,
    requestPersonalInformation = 10,
    requestPriceHandler = 11,
    savePersonalInformation = 12,
    requestPrice = 13,
};

}  // namespace Global
