#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "app/main/AppComponents.h"
#include "engine/assets/cache/BundleCache.h"
#include "engine/automation/ModuleSet.h"
#include "engine/ui/UiModule.h"
#include "tests/support/TestEngine.h"

// An app test: the headless engine with every app component type registered, the UI module
// handling input as on a device, bundles kept in its own data folder, and the log captured.
// The modules are added as the app adds them; a fixture that learns its options only once its
// own members exist (a server's certificate) passes nullopt and calls addModules itself.
class AppTest : public ::testing::Test {
protected:
    static engine::ModuleSet::Options uiOnly() {
        engine::ModuleSet::Options o;
        o.ui = true;
        return o;
    }

    explicit AppTest(const std::filesystem::path& scenes = {}, const std::optional<engine::ModuleSet::Options>& modules = uiOnly())
        : t(scenes) {
        registerAppComponents();
        engine::BundleCache::setSharedFolder(t.dataFolder() / "bundle-cache");  // as the app does
        if (modules) addModules(*modules);
    }

    // Once per test: the engine's hooks run in the order modules were added.
    void addModules(const engine::ModuleSet::Options& options) {
        modules_ = std::make_unique<engine::ModuleSet>(t.engine(), t.platform(), options);
        ui = modules_->ui();
        net = modules_->net();
        physics = modules_->physics();
    }

    // The three objects every scene carries, in the order the first scene needs (store first).
    static std::string singletonObjects() {
        return R"({"name": "SaveData", "components": [{"type": "SaveData"}]},
                  {"name": "GlobalControl", "components": [{"type": "GlobalControl"}]},
                  {"name": "ScenesManager", "components": [{"type": "ScenesManager"}]})";
    }
    void writeSceneWith(const std::string& name, const std::string& objects) {
        t.writeScene(name, "{\"objects\": [" + singletonObjects() + (objects.empty() ? "" : ", " + objects) + "]}");
    }

private:
    // Outlives the engine (declared before it): scene teardown still reaches the modules.
    std::unique_ptr<engine::ModuleSet> modules_;

protected:
    testing_support::LogCapture log;
    testing_support::TestEngine t;
    engine::UiModule* ui = nullptr;
    engine::NetModule* net = nullptr;
    engine::PhysicsModule* physics = nullptr;
};
