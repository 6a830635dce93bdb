#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "engine/platform/sdl/SdlPlatform.h"

namespace rendertest {

inline std::filesystem::path tempDir() {
    auto d = std::filesystem::temp_directory_path() / ("pv-render-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
}

// One offscreen window for the whole program: SDL keeps one video subsystem per process.
// It is never closed: closing unloads Mesa, whose own small start-up allocations would then
// show as leaks of unknown origin that no suppression can name (see lsan.supp).
inline engine::SdlPlatform& platform() {
    static engine::SdlPlatform* p = [] {
        engine::SdlPlatformOptions o;
        o.offscreen = true;
        // PV_GLES=1: the same tests on OpenGL ES 3 (CTest runs the suite on both APIs).
        const char* gles = std::getenv("PV_GLES");
        o.gles = gles && *gles && *gles != '0';
        o.width = 540;  // half the reference canvas: quick on a software rasteriser
        o.height = 960;
        o.base.dataFolder = tempDir() / "data";
        o.base.useSystemKeyStore = false;
        return new engine::SdlPlatform(o);
    }();
    return *p;
}

}  // namespace rendertest
