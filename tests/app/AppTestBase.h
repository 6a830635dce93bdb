#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/main/AppComponents.h"
#include "engine/assets/cache/BundleCache.h"
#include "engine/ui/UiModule.h"
#include "tests/support/TestEngine.h"

// An app test: the headless engine with every app component type registered, the UI module
// handling input as on a device, bundles kept in its own data folder, and the log captured.
class AppTest : public ::testing::Test {
protected:
    explicit AppTest(const std::filesystem::path& scenes = {}) : t(scenes) {
        registerAppComponents();
        engine::BundleCache::setSharedFolder(t.dataFolder() / "bundle-cache");  // as the app does
        ui = std::make_unique<engine::UiModule>(t.platform());
        t.engine().addModule(*ui);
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

    testing_support::LogCapture log;
    testing_support::TestEngine t;
    std::unique_ptr<engine::UiModule> ui;
};
