#include "engine/physics/EmbreeDevice.h"

#include <gtest/gtest.h>

#include "engine/core/Log.h"

namespace {

TEST(EmbreeDeviceTest, IsOneDeviceWhoseErrorsReachTheLog) {
    engine::Log::setEcho(false);
    engine::Log::clearHistory();
    RTCDevice device = engine::EmbreeDevice::get();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(engine::EmbreeDevice::get(), device);

    // An invalid geometry type (100 lies between the curve and the user types): Embree reports it through the device's error function.
    RTCGeometry geometry = rtcNewGeometry(device, static_cast<RTCGeometryType>(100));
    EXPECT_EQ(geometry, nullptr);
    EXPECT_TRUE(engine::Log::contains("[Embree] Error (")) << "history: " << engine::Log::historySize() << " lines";
}

}  // namespace
