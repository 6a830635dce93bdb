// cratewise-gen OUTDIR: writes the demo machine as General_cratewise.glb and iOS_cratewise.glb.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "tools/cratewise/CratewiseModel.h"

// Exits with 2 for a wrong argument count and with 1 when the directory or a file cannot be
// written. A failure on the second file leaves the first in place.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: cratewise-gen OUTDIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    // With ec passed in, a failure is reported there instead of thrown, and a directory that
    // already exists is no error.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "cratewise-gen: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
        return 1;
    }
    const auto bytes = tools::CratewiseModel::build();
    // One bundle per device type; the content is the same for both.
    for (const char* name : {"General_cratewise.glb", "iOS_cratewise.glb"}) {
        // Binary mode keeps line-end translation away from the bytes.
        std::ofstream out(dir / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cratewise-gen: cannot write %s\n", (dir / name).c_str());
            return 1;
        }
        std::printf("cratewise-gen: wrote %s (%zu bytes)\n", (dir / name).c_str(), bytes.size());
    }
    return 0;
}
