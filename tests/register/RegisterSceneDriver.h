#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/core/ScenesManager.h"
#include "app/account/Register.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/input/InputInjector.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiModule.h"
#include "tests/support/TestEngine.h"

// Drives the real registration scene (assets/scenes/Register.json) as a person would: taps on
// the widgets' screen positions and typed text, on the headless platform.
class RegisterSceneDriver {
public:
    static std::filesystem::path scenesFolder() { return PARTSVIEW_SOURCE_DIR "/assets/scenes"; }

    explicit RegisterSceneDriver(testing_support::TestEngine& t) : t_(t) {
        engine::Resources::setRoot(PARTSVIEW_SOURCE_DIR "/assets");
    }

    // Login first, so that the registration scene has a scene to go back to.
    void open() {
        t_.engine().loadScene("Login");
        t_.frames(1);
        ScenesManager::SM->changeToScene(Scenes::Login);
        t_.frames(1);
        ScenesManager::SM->changeToScene(Scenes::Register);
        t_.frames(2);
        // A failed assertion leaves only open(). In SetUp it makes GoogleTest skip the test body,
        // but a test that calls open() itself carries on.
        ASSERT_EQ(t_.engine().activeSceneName(), "Register");
        ASSERT_NE(form(), nullptr);
    }

    static Register* form() {
        engine::GameObject* o = engine::GameObject::find("Register");
        return o ? o->getComponent<Register>() : nullptr;
    }
    static engine::GameObject& object(const std::string& path) {
        engine::GameObject* o = engine::GameObject::find(path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    static engine::InputField& field(const std::string& name) { return *object(name).getComponent<engine::InputField>(); }
    static engine::Text& placeholder(const std::string& name) { return *object(name + "/Placeholder").getComponent<engine::Text>(); }
    static engine::Text& text(const std::string& name) { return *object(name).getComponent<engine::Text>(); }
    // The message on the line under a field ("" when it has none).
    static std::string fieldMessage(const std::string& name) {
        engine::GameObject* line = engine::GameObject::find(name + "/Error");
        auto* t = line ? line->getComponent<engine::Text>() : nullptr;
        return t ? t->text : std::string();
    }
    static std::string forwardLabel() { return text("RegisterButton/Label").text; }
    static glm::vec2 panelPosition(const std::string& name) {
        return object(name).getComponent<engine::RectTransform>()->anchoredPosition;
    }

    void tap(const std::string& path) {
        // The centre is worked out at the moment of the tap, so a moving widget is hit where it is
        // now. Press and release get a frame each, and slide timings must count these two frames.
        auto p = engine::UiModule::screenCenterOf(object(path));
        ASSERT_TRUE(p) << path << " is not on screen";
        engine::InputInjector::pointerDown(*p);
        t_.frames(1);
        engine::InputInjector::pointerUp(*p);
        t_.frames(1);
    }
    // Taps the field, types the text and ends editing with Enter.
    void type(const std::string& name, const std::string& value) {
        // The tap comes first to give the field the focus that the injected text needs. The whole
        // call takes four frames.
        tap(name);
        engine::InputInjector::text(value);
        t_.frames(1);
        engine::InputInjector::key(engine::Key::Enter);
        t_.frames(1);
    }
    // Both password fields get the same value, and the optional phone number stays empty.
    void fillPanel1(const std::string& email, const std::string& password = "Abcdefg1") {
        type("InputEmail", email);
        type("InputName", "Jan de Vries");
        type("InputPassword", password);
        type("InputPassword2", password);
        type("InputCompany", "De Vries Techniek");
    }
    void fillPanel2() {
        type("InputAddress", "Kade 12");
        type("InputPostcode", "1011 AB");
        type("InputCountry", "Nederland");
        type("InputCity", "Amsterdam");
    }
    // Panel 1 filled and passed, the slide finished, consent given: ready to send.
    void reachSendableForm(const std::string& email) {
        fillPanel1(email);
        tap("RegisterButton");
        t_.frames(30);  // the 0.3 s slide at 60 frames a second
        fillPanel2();
        tap("AVGToggle");
        t_.frames(1);
    }

private:
    testing_support::TestEngine& t_;
};
