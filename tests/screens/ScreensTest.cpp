// Every scene of the app on a small phone, a tall phone with a notch, a 10-inch tablet in both
// orientations and a desktop window at its first and at a resized size. A person looks at the
// contact sheet; the test reads the UI's own rectangles: every control lies on the screen, clear of
// the safe-area insets, and on no other control.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include "app/main/AppComponents.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/RenderModule.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiModule.h"
#include "engine/ui/UiRaycaster.h"
#include "tests/support/TestEngine.h"

namespace {

struct Screen {
    const char* name;
    glm::ivec2 pixels;  // as the user holds it
    float dpi;
    engine::ScreenInsets insets;  // as in portrait
    bool forceOrientation;        // a tablet is held either way, whatever a scene prefers
};

// The desktop window's density: a 540 x 960 window shows the reference canvas at half size.
constexpr float kDesktopDpi = engine::PlatformBase::kReferencePixelsPerPoint * 0.5f * 160.0f;

const Screen kScreens[] = {
    {"small phone 720x1280 @320", {720, 1280}, 320.0f, {48, 0, 0, 0}, false},
    {"tall phone 1080x2400 @420", {1080, 2400}, 420.0f, {132, 0, 66, 0}, false},
    {"tablet 1600x2560 @320", {1600, 2560}, 320.0f, {48, 0, 0, 0}, true},
    {"tablet 2560x1600 @320", {2560, 1600}, 320.0f, {48, 0, 0, 0}, true},
    {"desktop 540x960", {540, 960}, kDesktopDpi, {}, false},
    {"desktop resized 1280x900", {1280, 900}, kDesktopDpi, {}, true},
};

const char* const kScenes[] = {"PrivacyStatement", "Login", "Register", "Menu", "MachineList", "RuntimeViewer",
                               "basket", "RequestPrice", "Settings", "Help", "RequestMachine"};

constexpr int kThumbHeight = 360;

bool below(const engine::GameObject& o, const engine::GameObject& ancestor) {
    for (const engine::GameObject* p = o.parent(); p; p = p->parent())
        if (p == &ancestor) return true;
    return false;
}

// Inside a list: its rows scroll under the list's edges by design.
bool inList(const engine::GameObject& o) {
    for (const engine::GameObject* p = o.parent(); p; p = p->parent())
        if (p->getComponent<engine::ScrollRect>()) return true;
    return false;
}

std::string path(const engine::GameObject& o) {
    std::string s = o.name();
    for (const engine::GameObject* p = o.parent(); p; p = p->parent()) s = p->name() + "/" + s;
    return s;
}

// What is wrong with the layout on the screen now, one line each.
std::vector<std::string> layoutFaults(glm::vec2 screen, const engine::ScreenInsets& in) {
    std::vector<std::string> faults;
    const float slack = 0.5f;  // rounding of pixels
    struct Placed {
        engine::GameObject* object;
        engine::UiRect rect;
    };
    std::vector<Placed> placed;
    for (engine::Selectable* s : engine::UiRaycaster::selectables()) {
        engine::GameObject& o = s->gameObject();
        auto* rt = o.getComponent<engine::RectTransform>();
        if (!rt || inList(o)) continue;
        engine::UiRect r = rt->screenRect();
        // Wholly off the screen: the next page of a sliding form, not shown yet.
        if (r.max.x <= 0.0f || r.max.y <= 0.0f || r.min.x >= screen.x || r.min.y >= screen.y) continue;
        // Covered where a finger would tap it (a dialog or a loading card lies over it): not in use.
        auto hits = engine::UiRaycaster::hitsAt(r.center());
        if (!hits.empty() && hits.front() != &o && !below(*hits.front(), o)) continue;
        if (r.min.x < -slack || r.min.y < -slack || r.max.x > screen.x + slack || r.max.y > screen.y + slack)
            faults.push_back(path(o) + " is cut off by the screen's edge");
        else if (r.min.x < in.left - slack || r.min.y < in.bottom - slack || r.max.x > screen.x - in.right + slack ||
                 r.max.y > screen.y - in.top + slack)
            faults.push_back(path(o) + " lies under a safe-area inset");
        placed.push_back({&o, r});
    }
    for (std::size_t i = 0; i < placed.size(); ++i)
        for (std::size_t j = i + 1; j < placed.size(); ++j) {
            const auto &a = placed[i], &b = placed[j];
            if (below(*a.object, *b.object) || below(*b.object, *a.object)) continue;
            glm::vec2 lo = glm::max(a.rect.min, b.rect.min), hi = glm::min(a.rect.max, b.rect.max);
            if (hi.x - lo.x > 1.0f && hi.y - lo.y > 1.0f) faults.push_back(path(*a.object) + " overlaps " + path(*b.object));
        }
    return faults;
}

// Scales a frame (rows top first) down to a thumbnail kThumbHeight high.
std::vector<std::uint8_t> thumbnail(const std::vector<std::uint8_t>& rgba, glm::ivec2 size, int& width) {
    const float scale = static_cast<float>(kThumbHeight) / static_cast<float>(size.y);
    width = std::max(1, static_cast<int>(static_cast<float>(size.x) * scale));
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * kThumbHeight * 4);
    for (int y = 0; y < kThumbHeight; ++y)
        for (int x = 0; x < width; ++x) {
            // The average of the source pixels under this one, so thin lines stay visible.
            const int x0 = static_cast<int>(static_cast<float>(x) / scale), x1 = std::max(x0 + 1, static_cast<int>(static_cast<float>(x + 1) / scale));
            const int y0 = static_cast<int>(static_cast<float>(y) / scale), y1 = std::max(y0 + 1, static_cast<int>(static_cast<float>(y + 1) / scale));
            unsigned sum[3] = {0, 0, 0}, n = 0;
            for (int sy = y0; sy < std::min(y1, size.y); ++sy)
                for (int sx = x0; sx < std::min(x1, size.x); ++sx) {
                    const std::size_t k = (static_cast<std::size_t>(sy) * static_cast<std::size_t>(size.x) + static_cast<std::size_t>(sx)) * 4;
                    for (int c = 0; c < 3; ++c) sum[c] += rgba[k + static_cast<std::size_t>(c)];
                    ++n;
                }
            const std::size_t o = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
            for (int c = 0; c < 3; ++c) out[o + static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(n ? sum[c] / n : 0);
            out[o + 3] = 255;
        }
    return out;
}

struct Sheet {
    struct Row {
        std::vector<std::vector<std::uint8_t>> thumbs;
        std::vector<int> widths;
    };
    std::vector<Row> rows;

    bool write(const std::filesystem::path& file) const {
        const int gap = 12;
        int width = 0;
        for (const Row& r : rows) {
            int w = gap;
            for (int tw : r.widths) w += tw + gap;
            width = std::max(width, w);
        }
        const int height = static_cast<int>(rows.size()) * (kThumbHeight + gap) + gap;
        std::vector<std::uint8_t> px(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 90);
        for (std::size_t i = 3; i < px.size(); i += 4) px[i] = 255;
        int y = gap;
        for (const Row& r : rows) {
            int x = gap;
            for (std::size_t t = 0; t < r.thumbs.size(); ++t) {
                for (int ty = 0; ty < kThumbHeight; ++ty)
                    std::copy_n(r.thumbs[t].data() + static_cast<std::size_t>(ty) * static_cast<std::size_t>(r.widths[t]) * 4,
                                static_cast<std::size_t>(r.widths[t]) * 4,
                                px.data() + (static_cast<std::size_t>(y + ty) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4);
                x += r.widths[t] + gap;
            }
            y += kThumbHeight + gap;
        }
        std::filesystem::create_directories(file.parent_path());
        return stbi_write_png(file.string().c_str(), width, height, 4, px.data(), width * 4) != 0;
    }
};

TEST(Screens, EverySceneIsLaidOutOnEveryScreen) {
    testing_support::TempFolder data;
    engine::SdlPlatformOptions o;
    o.offscreen = true;
    o.width = 2560;  // the offscreen surface keeps its first size: big enough for every screen
    o.height = 2560;
    o.base.dataFolder = data.path();
    o.base.useSystemKeyStore = false;
    o.base.offline = true;
    engine::SdlPlatform platform(o);
    engine::Resources::setRoot(PV_TEST_ASSETS_DIR);
    registerAppComponents();
    engine::EngineOptions eo;
    eo.scenesFolder = std::filesystem::path(PV_TEST_ASSETS_DIR) / "scenes";
    eo.fixedClock = true;
    engine::Engine eng(platform, eo);
    engine::RenderModule render(platform);
    engine::UiModule ui(platform, &render);
    eng.addModule(render);
    eng.addModule(ui);

    Sheet sheet;
    for (const Screen& screen : kScreens) {
        const bool landscape = screen.pixels.x > screen.pixels.y;
        platform.setDensity(screen.dpi);
        platform.setInsets(screen.insets);
        platform.setPortraitSize(landscape ? glm::ivec2(screen.pixels.y, screen.pixels.x) : screen.pixels);
        Sheet::Row row;
        for (const char* scene : kScenes) {
            eng.loadScene(scene);
            eng.runFrame();
            if (screen.forceOrientation)
                platform.setOrientation(landscape ? engine::Orientation::Landscape : engine::Orientation::Portrait);
            for (int i = 0; i < 20; ++i) eng.runFrame();
            const glm::vec2 size(platform.screenSize());
            for (const std::string& fault : layoutFaults(size, platform.safeAreaInsets()))
                ADD_FAILURE() << screen.name << ", " << scene << ": " << fault;
            std::vector<std::uint8_t> rgba;
            glm::ivec2 got;
            ASSERT_TRUE(render.readPixels(rgba, got)) << scene;
            int w = 0;
            row.thumbs.push_back(thumbnail(rgba, got, w));
            row.widths.push_back(w);
        }
        sheet.rows.push_back(std::move(row));
    }
    const auto file = std::filesystem::path(PV_BUILD_DIR) / "screens.png";
    EXPECT_TRUE(sheet.write(file)) << file;
    std::printf("contact sheet: %s\n", file.string().c_str());
}

}  // namespace
