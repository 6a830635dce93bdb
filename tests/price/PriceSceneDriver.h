#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/basket/BasketManager.h"
#include "app/core/AppConfig.h"
#include "app/core/GlobalControl.h"
#include "app/core/ScenesManager.h"
#include "app/machines/Machine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/input/InputInjector.h"
#include "engine/automation/ModuleSet.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiModule.h"
#include "app/main/AppComponents.h"
#include "tests/support/TestEngine.h"
#include "tests/support/AppBackendEnvironment.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/ServerRecords.h"

// The app's real scenes on the headless platform against the reference back end (one server for
// the whole program), driven as a person would: taps on the widgets' screen positions.
class PriceTest : public ::testing::Test {
public:
    static std::filesystem::path scenesFolder() { return PARTSVIEW_SOURCE_DIR "/assets/scenes"; }
    static testing_support::ServerProcess& backend() { return testing_support::AppBackendEnvironment::server(); }

    // untrusted: the app does not trust the server's certificate, so every exchange fails.
    explicit PriceTest(bool offline = false, bool untrusted = false)
        : engine_(std::make_unique<testing_support::TestEngine>(testing_support::TestEngineOptions{scenesFolder(), offline})) {
        registerAppComponents();
        engine::Resources::setRoot(PARTSVIEW_SOURCE_DIR "/assets");
        engine::ModuleSet::Options modules;
        modules.net = true;
        modules.ui = true;
        modules.caFile = untrusted ? std::string() : AppConfig::current().caFile;
        modules_ = std::make_unique<engine::ModuleSet>(engine_->engine(), engine_->platform(), modules);
    }

    testing_support::TestEngine& app() { return *engine_; }
    void frames(int n = 1) { engine_->frames(n); }
    std::string scene() { return engine_->engine().activeSceneName(); }

    // Runs frames until the condition holds: at most `limit` frames and 10 s, with a short
    // sleep per frame so that the back end's replies can arrive. False if it never held.
    bool runUntil(const std::function<bool()>& condition, int limit = 100000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (int i = 0; i < limit && std::chrono::steady_clock::now() < end; ++i) {
            if (condition()) return true;
            frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return condition();
    }

    static engine::GameObject* find(const std::string& path) { return engine::GameObject::find(path); }
    static engine::GameObject& object(const std::string& path) {
        engine::GameObject* o = find(path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    static engine::InputField& field(const std::string& name) { return *object(name).getComponent<engine::InputField>(); }
    static std::string text(const std::string& path) { return object(path).getComponent<engine::Text>()->text; }
    static bool shown(const std::string& path) { return find(path) != nullptr; }

    void tap(const std::string& path) {
        auto p = engine::UiModule::screenCenterOf(object(path));
        ASSERT_TRUE(p) << path << " is not on screen";
        engine::InputInjector::pointerDown(*p);
        frames(1);
        engine::InputInjector::pointerUp(*p);
        frames(1);
    }
    void type(const std::string& name, const std::string& value) {
        tap(name);
        engine::InputInjector::text(value);
        frames(1);
        engine::InputInjector::key(engine::Key::Enter);
        frames(1);
    }

    // Through the sign-in form, as the user does; ends in the menu.
    void signIn(bool emptyAccount = false) {
        app().engine().loadScene("Login");
        frames(2);
        type("InputEmail", backend().seedEmail(emptyAccount));
        type("InputPassword", backend().seedPassword(emptyAccount));
        tap("LoginButton");
        ASSERT_TRUE(runUntil([&] { return scene() == "Menu"; })) << "no menu after signing in";
        frames(1);
    }
    void openScene(Scenes s) {
        ScenesManager::SM->changeToScene(s);
        frames(2);
        ASSERT_EQ(scene(), sceneName(s));
    }

    // Parts added as the viewer's basket button does: a part object and the machine it is on.
    void addToBasket(const std::string& machineName, const std::vector<std::string>& parts) {
        ASSERT_NE(BasketManager::BM, nullptr);
        MachineList::Machine machine(1, "cratewise.glb", machineName, 2);
        for (const auto& name : parts) {
            engine::GameObject& part = engine::GameObject::create(name);
            BasketManager::BM->AddToBasket(&part, &machine);
        }
    }
    static std::size_t basketLines() { return BasketManager::BM ? BasketManager::BM->Items.size() : 0; }

    // What the server stored or wrote (for every test of the program).
    static int storedBasketRequests() { return static_cast<int>(testing_support::ServerRecords::basketRequests(backend()).size()); }
    static std::string lastBasketRequest() {
        auto bodies = testing_support::ServerRecords::basketRequests(backend());
        return bodies.empty() ? std::string() : bodies.back();
    }
    static std::vector<std::filesystem::path> priceMails() { return testing_support::ServerRecords::priceMails(backend()); }

    std::unique_ptr<engine::ModuleSet> modules_;  // outlives the engine: scene teardown reaches it
    testing_support::LogCapture log;
    std::unique_ptr<testing_support::TestEngine> engine_;
};
