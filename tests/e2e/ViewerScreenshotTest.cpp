#include <gtest/gtest.h>

#include <glm/glm.hpp>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include "tests/e2e/AppRun.h"

using testing_support::ServerProcess;
using testing_support::TempFolder;

namespace {

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    glm::vec3 at(int x, int y) const {
        const unsigned char* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
        return {p[0], p[1], p[2]};
    }
    // Share of pixels in the box that differ from the viewer's light grey background.
    double modelShare(int x0, int y0, int x1, int y1) const {
        int hits = 0, all = 0;
        for (int y = y0; y < y1; y += 2)
            for (int x = x0; x < x1; x += 2, ++all) {
                glm::vec3 c = at(x, y);
                // The background is a near-white to light grey gradient (every channel above 200
                // and nearly equal); the model's colours and dark frame fall outside that.
                bool background = c.r > 200 && c.g > 200 && c.b > 200 && std::abs(c.r - c.b) < 20;
                hits += background ? 0 : 1;
            }
        return all ? static_cast<double>(hits) / all : 0.0;
    }
};

}  // namespace

TEST(ViewerScreenshot, TheDemoMachineStandsInTheMiddleWithoutTheLoadingOverlay) {
    ServerProcess server;
    for (const char* f : {"General_cratewise.glb", "iOS_cratewise.glb"})
        std::filesystem::copy_file(std::filesystem::path(PARTSVIEW_DEMO_BUNDLES) / f, server.bundles() / "demo" / f,
                                   std::filesystem::copy_options::overwrite_existing);
    // On desktop GL 3.3 and on OpenGL ES 3, the phones' API.
    for (const std::vector<std::string>& extra : {std::vector<std::string>{"--offscreen"}, {"--offscreen", "--gles"}}) {
        SCOPED_TRACE(extra.back());
        TempFolder folder;
        AppRun app(server, folder.path() / "data");
        const auto shot = folder.path() / "viewer.png";
        auto run = app.script("tap DemoButton\nwait 3\nexpect-log [RuntimeController][ReloadMachine] loaded latest memento\nscreenshot " +
                                  shot.string() + "\n",
                              extra);
        ASSERT_EQ(run.exitCode, 0) << run.output;

        Picture p;
        int n = 0;
        unsigned char* data = stbi_load(shot.c_str(), &p.w, &p.h, &n, 4);
        ASSERT_NE(data, nullptr);
        p.rgba.assign(data, data + static_cast<std::size_t>(p.w) * p.h * 4);
        stbi_image_free(data);
        ASSERT_GT(p.w, p.h) << "the viewer is landscape";

        // The middle third holds the machine; the outer edges show the background only.
        EXPECT_GT(p.modelShare(p.w / 3, p.h / 3, 2 * p.w / 3, 2 * p.h / 3), 0.10);
        EXPECT_LT(p.modelShare(p.w - p.w / 10, p.h / 4, p.w, 3 * p.h / 4), 0.02);
        EXPECT_LT(p.modelShare(0, p.h - p.h / 10, p.w / 4, p.h), 0.02);
        // No loading overlay: it would darken the top right corner, which is plain background.
        glm::vec3 corner = p.at(p.w - 20, 20);
        EXPECT_GT(corner.r, 200);
    }
}
