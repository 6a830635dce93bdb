#pragma once

// The engine with the render and UI modules drawing one scene offscreen, read back for checks.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/ui/AppTheme.h"
#include "engine/automation/ModuleSet.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneFile.h"
#include "engine/render/RenderModule.h"
#include "engine/ui/UiModule.h"
#include "tests/render/RenderTestPlatform.h"

namespace rendertest {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// An empty scene with a camera at -Z looking along +Z and a light shining the same way, so a
// face turned to the camera is lit straight on; black behind.
inline constexpr const char* kFacingStage = R"({"objects": [
  {"name": "Main Camera", "position": [0, 0, -6],
   "components": [{"type": "Camera", "fieldOfView": 40, "backgroundColor": "#000000"}]},
  {"name": "Sun", "components": [{"type": "Light", "ambientColor": "#303030"}]}
]})";

inline int maxDiff(Rgb a, Rgb b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}); }

// The engine with the render and UI modules and one scene from JSON text, drawn for a few frames.
class RenderWorld {
public:
    explicit RenderWorld(const std::string& json, engine::Orientation orientation = engine::Orientation::Portrait) {
        engine::Log::setEcho(false);
        platform().setOrientation(orientation);
        engine::EngineOptions eo;
        eo.scenesFolder = tempDir();
        eo.fixedClock = true;
        engine = std::make_unique<engine::Engine>(platform(), eo);
        AppTheme::install();
        engine::ModuleSet::Options modules;
        modules.render = true;
        modules.ui = true;
        modules_ = std::make_unique<engine::ModuleSet>(*engine, platform(), modules);
        render = modules_->render();
        ui = modules_->ui();
        engine::Resources::setRoot(PV_TEST_ASSETS_DIR);
        auto result = engine::SceneFile::parse(json, "RenderTest.json");
        for (const auto& e : result.errors) ADD_FAILURE() << e;
        engine->scene().beginLoad("RenderTest");
        for (auto& r : result.roots) engine->scene().addRoot(r);
        engine->scene().endLoad();
        redraw(3);
        // PV_RENDER_SHOTS=folder keeps a picture of each test's frame for a person to look at.
        if (const char* dir = std::getenv("PV_RENDER_SHOTS"))
            render->screenshot((std::filesystem::path(dir) / (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".png")).string());
        for (const auto& line : engine::Log::history())
            EXPECT_EQ(line.find("GL error"), std::string::npos) << line;
    }
    // PV_RENDER_SHOTS=folder: keeps the last frame as <test name>-<label>.png for a person.
    void keep(const std::string& label) const {
        if (const char* dir = std::getenv("PV_RENDER_SHOTS"))
            render->screenshot((std::filesystem::path(dir) / (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" + label + ".png")).string());
    }
    // Runs frames and reads the last one back.
    void redraw(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine->runFrame();
        EXPECT_TRUE(render->readPixels(pixels, size)) << "no frame was drawn";
    }
    ~RenderWorld() {
        engine.reset();
        modules_.reset();  // after the engine: scene teardown still reaches the modules
    }

    // A pixel at screen coordinates (bottom-left origin, as the engine's screen points).
    Rgb at(glm::vec2 p) const {
        int x = std::clamp(static_cast<int>(p.x), 0, size.x - 1);
        int y = std::clamp(size.y - 1 - static_cast<int>(p.y), 0, size.y - 1);
        const std::uint8_t* px = &pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size.x) + static_cast<std::size_t>(x)) * 4];
        return Rgb{px[0], px[1], px[2]};
    }
    glm::vec2 centre(const std::string& path) const {
        auto c = engine::UiModule::screenCenterOf(*engine::GameObject::find(path));
        EXPECT_TRUE(c.has_value()) << path;
        return c.value_or(glm::vec2(0.0f));
    }

    std::unique_ptr<engine::Engine> engine;
    engine::RenderModule* render = nullptr;
    engine::UiModule* ui = nullptr;
    std::vector<std::uint8_t> pixels;
    glm::ivec2 size{0};

private:
    std::unique_ptr<engine::ModuleSet> modules_;
};

}  // namespace rendertest
