#pragma once

#include <gtest/gtest.h>

#include "app/main/AppComponents.h"
#include "tests/support/TestEngine.h"

// An app test: the headless engine with every app component type registered, the app's
// singletons cleared between tests, and the log captured.
class AppTest : public ::testing::Test {
protected:
    AppTest() { registerAppComponents(); }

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
};
