// modelgen OUT.glb --parts N --triangles T: writes a large deterministic test model.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tools/modelgen/ModelGenerator.h"

// Options override the default settings, and the whole model is built in memory before the output
// is opened, so a rejected argument leaves an existing file untouched. Returns 2 for bad
// arguments, 1 for a failed write.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: modelgen OUT.glb [--parts N] [--triangles T]\n");
        return 2;
    }
    tools::ModelGenerator::Settings settings;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option in last place with no value fails this test and is reported as unknown.
        if ((arg == "--parts" || arg == "--triangles") && i + 1 < argc) {
            char* end = nullptr;
            const long long value = std::strtoll(argv[++i], &end, 10);
            // For "12x" parsing stops at 'x', so *end is not the terminator; an empty value parses
            // as 0 and fails the range test.
            if (end == nullptr || *end != '\0' || value <= 0) {
                std::fprintf(stderr, "modelgen: %s needs a positive whole number\n", arg.c_str());
                return 2;
            }
            if (arg == "--parts") {
                settings.parts = static_cast<int>(value);
            } else {
                settings.triangles = value;
            }
        } else {
            std::fprintf(stderr, "modelgen: unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    const auto bytes = tools::ModelGenerator::generate(settings);
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open also lands here, since the stream stays in its failed state through write.
    if (!out) {
        std::fprintf(stderr, "modelgen: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("modelgen: wrote %s (%d parts, %zu bytes)\n", argv[1], settings.parts, bytes.size());
    return 0;
}
