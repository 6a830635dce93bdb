#include "app/backend/DeviceType.h"

#if defined(__APPLE__)
#include <TargetConditionals.h>
#endif

std::string DeviceType::current() {
#if defined(__APPLE__) && TARGET_OS_IPHONE
    return "iOS";
#elif defined(__ANDROID__) || defined(__linux__) || defined(_WIN32) || defined(__APPLE__)
    // The desktop builds stand where the development builds stood: they use the general bundle.
    return "General";
#else
    return "0";
#endif
}
