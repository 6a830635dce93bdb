#include <cstdlib>
#include <filesystem>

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

    // The PNG's pixels; an empty picture when it cannot be read.
    static Picture load(const std::filesystem::path& file) {
        Picture p;
        int n = 0;
        unsigned char* data = stbi_load(file.c_str(), &p.w, &p.h, &n, 4);
        if (!data) return Picture{};
        p.rgba.assign(data, data + static_cast<std::size_t>(p.w) * p.h * 4);
        stbi_image_free(data);
        return p;
    }
};

void serveDemoBundles(const ServerProcess& server) {
    for (const char* f : {"General_cratewise.glb", "iOS_cratewise.glb"})
        std::filesystem::copy_file(std::filesystem::path(PARTSVIEW_DEMO_BUNDLES) / f, server.bundles() / "demo" / f,
                                   std::filesystem::copy_options::overwrite_existing);
}

}  // namespace

TEST(ViewerScreenshot, TheDemoMachineStandsInTheMiddleWithoutTheLoadingOverlay) {
    ServerProcess server;
    serveDemoBundles(server);
    // On desktop GL 3.3 and on OpenGL ES 3, the phones' API.
    for (const std::vector<std::string>& extra : {std::vector<std::string>{"--offscreen"}, {"--offscreen", "--gles"}}) {
        SCOPED_TRACE(extra.back());
        TempFolder folder;
        AppRun app(server, folder.path() / "data");
        const auto shot = folder.path() / "viewer.png";
        auto run = app.script("tap DemoButton\nwait 3\nexpect-log [RuntimeController][ReloadMachine] loaded latest memento\n"
                              "tap DemoClose\nwait 0.2\nscreenshot " +
                                  shot.string() + "\n",
                              extra);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        // PV_RENDER_SHOTS=folder keeps the picture for a person to look at.
        if (const char* dir = std::getenv("PV_RENDER_SHOTS"))
            std::filesystem::copy_file(shot, std::filesystem::path(dir) / (extra.size() > 1 ? "Viewer-gles.png" : "Viewer.png"),
                                       std::filesystem::copy_options::overwrite_existing);

        const Picture p = Picture::load(shot);
        ASSERT_GT(p.w, 0) << "no screenshot";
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

TEST(BasketScreenshot, APartAddedTwiceOnTheDemoMachineShowsAsOneRowOfTwoWithItsPicture) {
    ServerProcess server;
    serveDemoBundles(server);
    TempFolder folder;
    AppRun app(server, folder.path() / "data");
    const auto shot = folder.path() / "basket.png";
    auto run = app.script(
        "tap DemoButton\nwait 3\nexpect-log [RuntimeController][ReloadMachine] loaded latest memento\n"
        "tap DemoClose\nwait 0.2\n"
        "tap-part CW-2311 Motor Housing\nexpect InfoCanvas/Part CW-2000 Conveyor\n"
        "tap AddToBasket\ntap AddToBasket\nexpect basketAmount 1\n"
        "expect Toast/Text CW-2000 Conveyor added to the basket\n"
        "tap BasketButton\nwait 0.5\n"
        "expect \"BasketListItem/part number\" CW-2000 Conveyor\n"
        "expect BasketListItem/machineName Cratewise\n"
        "expect BasketListItem/amount 2\n"
        "screenshot " + shot.string() + "\n"
        // Raise, lower to one, then the lower button takes the row away.
        "tap Plus\nexpect BasketListItem/amount 3\ntap Minus\ntap Minus\nexpect BasketListItem/amount 1\n"
        "tap Minus\nwait 0.1\nexpect NoItems/Title Your basket is empty\n",
        {"--offscreen"});
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const Picture p = Picture::load(shot);
    ASSERT_GT(p.w, 0) << "no screenshot";
    ASSERT_EQ(p.w, 1080) << "the basket is portrait at the reference size, so canvas units are pixels";

    // The first row's picture box: the list starts 288 below the top, 48 in from the left; the
    // box sits 32 into the row, 160 square, centred 150 below the row's top.
    const int x0 = 48 + 32, y0 = 288 + 150 - 80;
    int part = 0, all = 0;
    for (int y = y0 + 8; y < y0 + 152; ++y)
        for (int x = x0 + 8; x < x0 + 152; ++x, ++all) {
            glm::vec3 c = p.at(x, y);
            // The box is the light background grey (#F4F6F8); a drawn part is darker or coloured.
            part += (std::abs(c.r - 244) > 24 || std::abs(c.g - 246) > 24 || std::abs(c.b - 248) > 24) ? 1 : 0;
        }
    // The preview's longest edge is 75 of the box's 160 units: the part covers some of it,
    // far from all of it.
    EXPECT_GT(part, all / 50) << "no part drawn in the row's picture box";
    EXPECT_LT(part, all / 2);
    // Beside the box, the row's white card and no 3D content.
    glm::vec3 card = p.at(48 + 8, y0 + 80);
    EXPECT_GT(card.r, 240);
}

// X-ray through the program: the drive unit isolated, then x-ray on: around it, where the
// background showed, the rest of the machine shows as a faint grey veil (a little darker than
// the background, never a solid colour); the drive unit itself is drawn as before; Reset
// turns x-ray off.
TEST(ViewerScreenshot, WithXrayTheIsolatedDriveUnitStandsInsideItsGhostedMachine) {
    ServerProcess server;
    serveDemoBundles(server);
    TempFolder folder;
    AppRun app(server, folder.path() / "data");
    const auto plain = folder.path() / "isolated.png", xray = folder.path() / "xray.png";
    auto run = app.script(
        "tap DemoButton\nwait 3\nexpect-log [RuntimeController][ReloadMachine] loaded latest memento\n"
        "tap DemoClose\nwait 0.2\n"
        "tap-part CW-2311 Motor Housing\nexpect InfoCanvas/Part CW-2000 Conveyor\ntap SelectBtn\nwait 0.5\n"
        "tap-part CW-2311 Motor Housing\nexpect InfoCanvas/Part CW-2300 Drive Unit\ntap SelectBtn\nwait 0.5\n"
        "tap CloseInfo\nwait 0.2\nscreenshot " + plain.string() + "\n"
        "tap XrayButton\nexpect-log [RuntimeController] X-ray on\nxray off\nexpect-log [RuntimeController] X-ray off\n"
        "xray on\nframes 3\nscreenshot " + xray.string() + "\n"
        "tap Reset\nwait 0.5\nexpect-log [RuntimeController] X-ray off\n",
        {"--offscreen"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    if (const char* dir = std::getenv("PV_RENDER_SHOTS")) {
        std::filesystem::copy_file(plain, std::filesystem::path(dir) / "Xray-off.png", std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(xray, std::filesystem::path(dir) / "Xray-on.png", std::filesystem::copy_options::overwrite_existing);
    }
    const Picture off = Picture::load(plain), on = Picture::load(xray);
    ASSERT_GT(off.w, 0);
    ASSERT_EQ(on.w, off.w);
    int background = 0, veiled = 0, solidChanged = 0, solid = 0;
    for (int y = 0; y < off.h; y += 2)
        for (int x = 0; x < off.w; x += 2) {
            const glm::vec3 a = off.at(x, y), b = on.at(x, y);
            const bool wasBackground = a.r > 200 && a.g > 200 && a.b > 200 && std::abs(a.r - a.b) < 20;
            const float darker = (a.r + a.g + a.b - b.r - b.g - b.b) / 3.0f;
            if (wasBackground) {
                ++background;
                // A veil: darker by a little, still a light grey (not a part's solid colour).
                if (darker > 4.0f && b.r > 150 && std::abs(b.r - b.b) < 30) ++veiled;
            } else {
                ++solid;
                if (glm::length(a - b) > 40.0f) ++solidChanged;
            }
        }
    EXPECT_GT(veiled, background / 20) << "the ghosted machine around the drive unit";
    EXPECT_LT(solidChanged, solid / 10) << "the drive unit is drawn as before";
}

// The ghosts stand where the machine stands, however the view was reached: the drive unit
// isolated inside its ghosted machine looks the same straight after opening as after undo, a
// hidden and shown again part, Reset and isolating it again (the switched-off model must not
// drift from the pose it was last fitted at).
TEST(ViewerScreenshot, TheGhostedMachineStandsInTheSamePlaceAfterUndoHideAndReset) {
    ServerProcess server;
    serveDemoBundles(server);
    TempFolder folder;
    AppRun app(server, folder.path() / "data");
    const auto first = folder.path() / "first.png", again = folder.path() / "again.png";
    const std::string isolateDriveUnit =
        "tap-part CW-2311 Motor Housing\nexpect InfoCanvas/Part CW-2000 Conveyor\ntap SelectBtn\nwait 0.5\n"
        "tap-part CW-2311 Motor Housing\nexpect InfoCanvas/Part CW-2300 Drive Unit\ntap SelectBtn\nwait 0.5\n"
        "tap CloseInfo\nwait 0.2\n";
    auto run = app.script(
        "tap DemoButton\nwait 3\nexpect-log [RuntimeController][ReloadMachine] loaded latest memento\n"
        "tap DemoClose\nwait 0.2\n" + isolateDriveUnit +
        "xray on\nframes 3\nscreenshot " + first.string() + "\n"
        // Back to the conveyor, hide the drive unit and undo that, then start over with Reset.
        "tap stepBackBtn\nwait 0.5\n"
        "tap-part CW-2311 Motor Housing\nexpect InfoCanvas/Part CW-2300 Drive Unit\ntap HideBtn\nwait 0.5\n"
        "tap stepBackBtn\nwait 0.5\n"
        "tap Reset\nwait 0.5\nexpect-log [RuntimeController] X-ray off\n" + isolateDriveUnit +
        "xray on\nframes 3\nscreenshot " + again.string() + "\n",
        {"--offscreen"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Picture a = Picture::load(first), b = Picture::load(again);
    ASSERT_GT(a.w, 0);
    ASSERT_EQ(b.w, a.w);
    int differ = 0, all = 0;
    for (int y = 0; y < a.h; y += 2)
        for (int x = 0; x < a.w; x += 2, ++all)
            if (glm::length(a.at(x, y) - b.at(x, y)) > 6.0f) ++differ;
    // The veil is faint: a ghost moved by a fraction of a part changes few pixels, and by little.
    EXPECT_LT(differ, all / 1000) << "pixels that differ between the two ways to the same view";
}

// The tools a technician reaches for to see inside, through the program as a person uses them:
// the drive unit isolated with x-ray on stands inside its ghosted machine (where the background
// showed, a faint grey veil); undo steps back to the conveyor, where the tray's Section button adds a plane facing
// the camera through the conveyor's middle, which keeps the far half: the near side rail is cut
// away and the plane's grip shows on it; a tap where the rollers now show selects the roller
// bed through the cut (the conveyor isolated, a tap selects one level down), which goes into the
// basket; Reset removes the plane and x-ray, and the machine looks as it did at the start.
TEST(ViewerScreenshot, ThroughXrayAndASectionPlaneATapReachesAnInnerPartAndResetBringsTheMachineBack) {
    ServerProcess server;
    serveDemoBundles(server);
    TempFolder folder;
    AppRun app(server, folder.path() / "data");
    const auto shot = [&](const char* name) { return folder.path() / (std::string(name) + ".png"); };
    auto run = app.script(
        "tap DemoButton\nwait 3\nexpect-log [RuntimeController][ReloadMachine] loaded latest memento\n"
        "tap DemoClose\nwait 0.2\n"
        // The machine as a reset shows it, to compare the end with.
        "tap-part CW-2311 Motor Housing\ntap SelectBtn\nwait 0.5\ntap Reset\nwait 0.5\nframes 3\nscreenshot " + shot("start").string() + "\n"
        "tap-part CW-2311 Motor Housing\nexpect InfoCanvas/Part CW-2000 Conveyor\ntap SelectBtn\nwait 0.5\n"
        "frames 3\nscreenshot " + shot("conveyor").string() + "\n"
        "tap-part CW-2311 Motor Housing\nexpect InfoCanvas/Part CW-2300 Drive Unit\ntap SelectBtn\nwait 0.5\n"
        "tap CloseInfo\nwait 0.2\nscreenshot " + shot("isolated").string() + "\n"
        "tap XrayButton\nexpect-log [RuntimeController] X-ray on\nframes 3\nscreenshot " + shot("xray").string() + "\n"
        "tap stepBackBtn\nwait 0.5\nexpect-log [RuntimeController][UndoMemento] found previous memento\n"
        "expect Breadcrumb/Label Cratewise \xE2\x80\xBA CW-2000 Conveyor\n"
        "tap SectionButton\nexpect-log [SectionTool] Plane 1 added: z at\nexpect-log , keeping +z\n"
        "tap SectionClose\nwait 0.2\nscreenshot " + shot("cut").string() + "\n"
        "tap-part CW-2111 Roller\nexpect InfoCanvas/Part CW-2100 Roller Bed\n"
        "tap AddToBasket\nexpect basketAmount 1\nexpect Toast/Text CW-2100 Roller Bed added to the basket\n"
        "tap CloseInfo\nwait 0.2\n"
        "tap Reset\nwait 0.5\nexpect-log [SectionTool] Planes cleared\nexpect-log [RuntimeController] X-ray off\n"
        "wait 2.5\nscreenshot " + shot("reset").string() + "\n",  // the toast gone
        {"--offscreen"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    if (const char* dir = std::getenv("PV_RENDER_SHOTS"))
        for (const char* name : {"start", "conveyor", "isolated", "xray", "cut", "reset"})
            std::filesystem::copy_file(shot(name), std::filesystem::path(dir) / ("Walk-" + std::string(name) + ".png"),
                                       std::filesystem::copy_options::overwrite_existing);
    const Picture start = Picture::load(shot("start")), conveyor = Picture::load(shot("conveyor")),
                  isolated = Picture::load(shot("isolated")), xray = Picture::load(shot("xray")), cut = Picture::load(shot("cut")),
                  reset = Picture::load(shot("reset"));
    for (const Picture* p : {&start, &conveyor, &isolated, &xray, &cut, &reset}) {
        ASSERT_GT(p->w, 0);
        ASSERT_EQ(p->w, start.w);
    }
    auto isBackground = [](glm::vec3 c) { return c.r > 200 && c.g > 200 && c.b > 200 && std::abs(c.r - c.b) < 20; };

    // X-ray: where the background showed around the drive unit, a faint grey veil; the drive unit as before.
    int background = 0, veiled = 0, solid = 0, solidChanged = 0;
    for (int y = 0; y < start.h; y += 2)
        for (int x = 0; x < start.w; x += 2) {
            const glm::vec3 a = isolated.at(x, y), b = xray.at(x, y);
            if (isBackground(a)) {
                ++background;
                const float darker = (a.r + a.g + a.b - b.r - b.g - b.b) / 3.0f;
                if (darker > 4.0f && b.r > 150 && std::abs(b.r - b.b) < 30) ++veiled;
            } else {
                ++solid;
                if (glm::length(a - b) > 40.0f) ++solidChanged;
            }
        }
    EXPECT_GT(veiled, background / 20) << "the ghosted machine around the drive unit";
    EXPECT_LT(solidChanged, solid / 10) << "the drive unit is drawn as before";

    // The cut: the near side rail (safety yellow) is gone, far fewer yellow pixels show.
    auto yellow = [](const Picture& p) {
        int n = 0;
        for (int y = 0; y < p.h; y += 2)
            for (int x = 0; x < p.w; x += 2) {
                const glm::vec3 c = p.at(x, y);
                n += c.r > 150 && c.g > 120 && c.b < 90 ? 1 : 0;
            }
        return n;
    };
    EXPECT_LT(yellow(cut), yellow(conveyor) * 3 / 4) << "the near side rail is cut away";
    // The plane's grip: a round disc in the theme's primary blue, 44 points across, with its
    // number in white, near the middle of the screen where the plane's centre shows.
    int grip = 0, white = 0;
    for (int y = cut.h / 4; y < 3 * cut.h / 4; ++y)
        for (int x = cut.w / 4; x < 3 * cut.w / 4; ++x) {
            const glm::vec3 c = cut.at(x, y), before = conveyor.at(x, y);
            const bool blue = std::abs(c.r - 0x1F) < 12 && std::abs(c.g - 0x5F) < 12 && std::abs(c.b - 0xAF) < 12;
            grip += blue && glm::length(c - before) > 20.0f ? 1 : 0;
            white += c.r > 245 && c.g > 245 && c.b > 245 && glm::length(c - before) > 60.0f ? 1 : 0;
        }
    const int disc = static_cast<int>(3.14159f * 44.0f * 44.0f);  // 88 px across at 320 dpi, a quarter of its area at least
    EXPECT_GT(grip, disc / 4) << "the plane's grip";
    EXPECT_GT(white, 20) << "the grip's number";

    // Reset: no plane, no grip, no ghost: the machine as at the start.
    int differ = 0, all = 0;
    for (int y = 0; y < start.h; y += 2)
        for (int x = 0; x < start.w; x += 2, ++all) differ += glm::length(start.at(x, y) - reset.at(x, y)) > 30.0f ? 1 : 0;
    EXPECT_LT(differ, all / 100) << "after Reset the machine looks as it did at the start";
    EXPECT_NEAR(yellow(reset), yellow(start), yellow(start) / 20 + 1);
}
