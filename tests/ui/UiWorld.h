/*
 * Runs a UI scene without a window and shows which event bindings fired. The constructor builds
 * platform, engine, modules and component types in that order, then parses the JSON, loads its
 * roots and runs one frame. A test then clicks at a screen point or on a named object. The press
 * travels from the input injector through the UI module to the scene's bindings, which call a
 * Recorder whose list the test compares. Time moves just when a frame is run by hand, so nothing
 * happens between two calls.
 */
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "app/ui/AppTheme.h"
#include "engine/automation/ModuleSet.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneFile.h"
#include "engine/input/InputInjector.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/ui/UiModule.h"

namespace uitest {

// Records the UI events bound to it, as text, in the order they arrive.
class Recorder : public engine::Component {
public:
    std::vector<std::string> calls;
    void hit() { calls.push_back("hit"); }
    void takeText(std::string s) { calls.push_back("text:" + s); }
    void takeNumber(float v) { calls.push_back("number:" + std::to_string(v)); }
    void takeSwitch(bool on) { calls.push_back(on ? "on" : "off"); }
};

// A headless engine with the UI module and one scene parsed from JSON text.
class UiWorld {
public:
    explicit UiWorld(const std::string& sceneJson) {
        engine::Log::setEcho(false);
        // The process id separates test programs running side by side, the counter separates
        // worlds within one program: the first two folders end in "-0" and "-1".
        folder_ = std::filesystem::temp_directory_path() / ("pv-ui-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
        std::filesystem::create_directories(folder_);
        engine::PlatformOptions po;
        po.dataFolder = folder_ / "data";
        po.useSystemKeyStore = false;
        platform = std::make_unique<engine::HeadlessPlatform>(po);
        engine::EngineOptions eo;
        eo.scenesFolder = folder_;
        eo.fixedClock = true;
        engine = std::make_unique<engine::Engine>(*platform, eo);
        AppTheme::install();
        engine::ModuleSet::Options modules;
        modules.ui = true;
        modules_ = std::make_unique<engine::ModuleSet>(*engine, *platform, modules);
        ui = modules_->ui();
        // Must come before the parse below, which looks up component types and operations by these
        // names.
        engine::ComponentRegistry::define<Recorder>("Recorder")
            .op("hit", &Recorder::hit)
            .op("takeText", &Recorder::takeText)
            .op("takeNumber", &Recorder::takeNumber)
            .op("takeSwitch", &Recorder::takeSwitch);
        engine::Resources::setRoot(PV_TEST_ASSETS_DIR);

        auto result = engine::SceneFile::parse(sceneJson, "UiTest.json");
        // A parse error fails the test but does not stop the constructor; the roots that were
        // returned are still loaded.
        for (const auto& e : result.errors) ADD_FAILURE() << e;
        engine->scene().beginLoad("UiTest");
        for (auto& r : result.roots) engine->scene().addRoot(r);
        engine->scene().endLoad();
        // Lets the loaded components start before the test's first click.
        frame();
    }
    ~UiWorld() {
        engine.reset();
        modules_.reset();  // after the engine: scene teardown still reaches the modules
        platform.reset();
        std::error_code ec;
        // The overload with an error code does not throw on a file system error, which would end
        // the program if it left a destructor.
        std::filesystem::remove_all(folder_, ec);
    }

    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) engine->runFrame();
    }
    engine::GameObject& object(const std::string& path) {
        engine::GameObject* o = engine::GameObject::find(path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    glm::vec2 centre(const std::string& path) {
        auto c = engine::UiModule::screenCenterOf(object(path));
        if (!c) throw std::runtime_error("no screen position for " + path);
        return *c;
    }
    // Press and release get a frame each, so the UI meets them as two separate states of the
    // pointer.
    void click(glm::vec2 p) {
        engine::InputInjector::pointerDown(p);
        frame();
        engine::InputInjector::pointerUp(p);
        frame();
    }
    void click(const std::string& path) { click(centre(path)); }
    // The scene needs an active object "Log" with a Recorder. The reference points into that
    // component and ends with it.
    std::vector<std::string>& calls() { return object("Log").getComponent<Recorder>()->calls; }

    std::unique_ptr<engine::HeadlessPlatform> platform;
    std::unique_ptr<engine::Engine> engine;
    // Borrowed from modules_, so it is not to be used once that is gone.
    engine::UiModule* ui = nullptr;

private:
    std::unique_ptr<engine::ModuleSet> modules_;
    // A static inside an inline function is one object for the whole program, even when several
    // test sources include this header.
    static int& counter() {
        static int c = 0;
        return c;
    }
    std::filesystem::path folder_;
};

}  // namespace uitest
