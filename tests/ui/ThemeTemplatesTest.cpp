// The themed templates: every one loads, and a scene that instantiates them with overrides gets
// working controls (bindings set in the scene reach the copies).

#include "UiWorld.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Theme.h"

using engine::InputInjector;
using uitest::UiWorld;

TEST(ThemeTemplates, EveryTemplateLoads) {
    UiWorld world(R"({"objects": []})");
    for (const char* name : {"PrimaryButton", "SecondaryButton", "Link", "TextField", "PasswordField", "ToggleRow",
                             "SliderRow", "Title", "BodyText", "Card", "TopBar", "Tile"}) {
        SCOPED_TRACE(name);
        // Cleared on each pass, so that a line logged for one template, or while the world was
        // built, is not reported under the next name.
        engine::Log::clearHistory();
        auto t = engine::Resources::loadTemplate(std::string("prefabs/UI/") + name);
        EXPECT_NE(t, nullptr);
        // A template that loads but leaves lines in the log fails too, with one failure per line.
        for (const auto& line : engine::Log::history()) ADD_FAILURE() << line;
    }
}

TEST(ThemeTemplates, ScenesInstantiateThemWithOverrides) {
    UiWorld world(R"({"objects": [
      {"name": "Log", "components": [{"type": "Recorder"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "LoginButton", "template": "prefabs/UI/PrimaryButton",
         "components": [{"type": "RectTransform", "anchoredPosition": [0, -300]},
                        {"type": "Button", "onClick": [{"target": "Log", "op": "hit"}]}],
         "overrides": [{"path": "Label", "type": "Text", "text": "Sign in"}]},
        {"name": "InputPassword", "template": "prefabs/UI/PasswordField",
         "components": [{"type": "RectTransform", "anchoredPosition": [0, 0]}],
         "overrides": [{"path": "Placeholder", "type": "Text", "text": "Password"}]}
      ]}
    ]})");
    EXPECT_EQ(engine::UiModule::displayedText(world.object("LoginButton")), "Sign in");
    // The template's colour comes from the theme by name.
    EXPECT_EQ(world.object("LoginButton").getComponent<engine::Image>()->color, engine::Theme::current().primary);
    // The stretched label keeps the template's inset and fills the button's height.
    auto* label = world.object("InputPassword/Text").getComponent<engine::RectTransform>();
    // The scene sets only this field's position, so both sizes rest on the template: 984 units
    // wide less 184 of inset leaves 800 for the text. Resizing the template means changing these
    // numbers.
    auto r = label->canvasRect();
    EXPECT_FLOAT_EQ(r.size().y, 120.0f);
    EXPECT_FLOAT_EQ(r.size().x, 984.0f - 184.0f);

    world.click("LoginButton");
    // The whole list is compared, so a click that fired the binding twice would fail as well.
    EXPECT_EQ(world.calls(), std::vector<std::string>{"hit"});

    // The click has to come before the text, as it gives the field the focus that typing needs.
    world.click("InputPassword");
    InputInjector::text("secret");
    world.frame();
    auto* field = world.object("InputPassword").getComponent<engine::InputField>();
    EXPECT_EQ(field->text(), "secret");
    // The field keeps what was typed while its label shows one asterisk per character, six for
    // "secret".
    EXPECT_EQ(engine::UiModule::displayedText(world.object("InputPassword")), "******");
    // The check is on the Text component's own switch, not on whether the Placeholder object is
    // active.
    EXPECT_FALSE(world.object("InputPassword/Placeholder").getComponent<engine::Text>()->enabled());
}
