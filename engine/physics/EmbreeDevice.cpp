#include "engine/physics/EmbreeDevice.h"

#include <string>

#include "engine/core/Log.h"

namespace engine {
namespace {

const char* errorName(RTCError code) {
    switch (code) {
    case RTC_ERROR_NONE: return "none";
    case RTC_ERROR_UNKNOWN: return "unknown";
    case RTC_ERROR_INVALID_ARGUMENT: return "invalid argument";
    case RTC_ERROR_INVALID_OPERATION: return "invalid operation";
    case RTC_ERROR_OUT_OF_MEMORY: return "out of memory";
    case RTC_ERROR_UNSUPPORTED_CPU: return "unsupported CPU";
    case RTC_ERROR_CANCELLED: return "cancelled";
    }
    return "unrecognised";
}

void logError(void* /*userPtr*/, RTCError code, const char* message) {
    Log::line(std::string("[Embree] Error (") + errorName(code) + "): " + (message ? message : "no message") +
              "; picking may miss objects until this is fixed.");
}

struct DeviceHolder {
    RTCDevice device = nullptr;

    DeviceHolder() {
        // One thread: every build runs on the thread that asks for it, a worker of the engine's
        // pool (which builds many shapes side by side) or the main thread (the small top level),
        // so Embree adds no threads of its own beside the pool's.
        device = rtcNewDevice("threads=1");
        if (device == nullptr) {
            Log::line(std::string("[Embree] Could not create the ray-cast device (") +
                      errorName(rtcGetDeviceError(nullptr)) + "); ray casts will hit nothing.");
            return;
        }
        rtcSetDeviceErrorFunction(device, logError, nullptr);
    }
    ~DeviceHolder() {
        if (device != nullptr) {
            rtcReleaseDevice(device);
        }
    }
    DeviceHolder(const DeviceHolder&) = delete;
    DeviceHolder& operator=(const DeviceHolder&) = delete;
};

}  // namespace

RTCDevice EmbreeDevice::get() {
    static DeviceHolder holder;  // initialised once, thread-safe; released at exit
    return holder.device;
}

}  // namespace engine
