// The UI on a phone's terms: density, safe-area insets, the on-screen keyboard and input methods.
#include <gtest/gtest.h>

#include "engine/input/InputInjector.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/ui/UiWorld.h"

namespace {

// A field low on the screen (where a keyboard comes up), a top-anchored button and a backdrop.
const char* kScene = R"({"objects": [
  {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectTransform"}], "children": [
    {"name": "Backdrop", "components": [{"type": "RectTransform", "stretch": true}, {"type": "Image", "color": "background"}]},
    {"name": "Top", "components": [
        {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 120]},
        {"type": "Image", "color": "primary"}, {"type": "Button"}]},
    {"name": "Phone", "components": [
        {"type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "pivot": [0.5, 0], "anchoredPosition": [0, 100], "sizeDelta": [800, 120]},
        {"type": "Image", "color": "surface"},
        {"type": "InputField", "contentType": "Phone"}],
     "children": [{"name": "Text", "components": [{"type": "RectTransform", "stretch": true}, {"type": "Text"}]}]}]}
]})";

engine::UiRect rectOf(uitest::UiWorld& w, const char* name) { return w.object(name).getComponent<engine::RectTransform>()->screenRect(); }

TEST(PhoneScreen, TheUiKeepsItsSizeByDensityAndShrinksOnlyToFit) {
    struct Case {
        glm::ivec2 portrait;
        float dpi;
        float unitsWide;  // the canvas width in canvas units
    };
    const Case cases[] = {
        {{1080, 1920}, 0.0f, 1080.0f},      // the reference screen at its own density: as always
        {{1080, 2400}, 420.0f, 1122.08f},   // a denser, taller phone: a little more room
        {{1600, 2560}, 320.0f, 2181.82f},   // a tablet: twice the room, controls the same size
        {{720, 1280}, 320.0f, 1080.0f},     // too narrow for 1080 units at its density: shrunk to fit
    };
    for (const Case& c : cases) {
        uitest::UiWorld w(kScene);
        w.platform->setScreenSize(c.portrait);
        w.platform->setDensity(c.dpi);
        w.frame();
        auto* canvas = w.object("Canvas").getComponent<engine::Canvas>();
        EXPECT_NEAR(canvas->canvasSize().x, c.unitsWide, 0.5f) << c.portrait.x << "x" << c.portrait.y;
        EXPECT_NEAR(rectOf(w, "Phone").size().y, 120.0f * canvas->scaleFactor(), 0.01f);
    }
}

TEST(PhoneScreen, ControlsKeepClearOfTheInsetsAndTheBackdropFillsTheScreen) {
    uitest::UiWorld w(kScene);
    w.platform->setInsets({132.0f, 0.0f, 66.0f, 0.0f});  // a notch and a home bar, in pixels
    w.frame();
    EXPECT_FLOAT_EQ(rectOf(w, "Top").max.y, 1920.0f - 132.0f);
    EXPECT_FLOAT_EQ(rectOf(w, "Phone").min.y, 66.0f + 100.0f);
    EXPECT_FLOAT_EQ(rectOf(w, "Backdrop").max.y, 1920.0f);
    EXPECT_FLOAT_EQ(rectOf(w, "Backdrop").min.y, 0.0f);

    // Turned to landscape, the notch is at the left.
    w.platform->setOrientation(engine::Orientation::Landscape);
    w.frame();
    EXPECT_NEAR(rectOf(w, "Top").min.x, 132.0f, 0.01f);
    EXPECT_NEAR(rectOf(w, "Phone").min.y, 100.0f * w.object("Canvas").getComponent<engine::Canvas>()->scaleFactor(), 0.01f);
}

TEST(PhoneScreen, TheEditedFieldRisesAboveTheKeyboardAndTellsThePlatformWhatItNeeds) {
    uitest::UiWorld w(kScene);
    w.platform->setKeyboardHeight(700.0f);
    const engine::UiRect before = rectOf(w, "Phone");
    w.click("Phone");
    EXPECT_TRUE(w.platform->textInputActive());
    const engine::UiRect lifted = rectOf(w, "Phone");
    EXPECT_GE(lifted.min.y, 700.0f) << "the field stays under the keyboard";
    EXPECT_FLOAT_EQ(lifted.size().y, before.size().y);
    const auto& area = w.platform->textInputArea();
    EXPECT_EQ(area.type, engine::KeyboardType::Phone);
    EXPECT_FLOAT_EQ(area.min.y, lifted.min.y);

    // A press on the field's new place still reaches it (hits follow the lift), and typing goes on.
    w.click(lifted.center());
    EXPECT_TRUE(w.object("Phone").getComponent<engine::InputField>()->isFocused());
    auto& field = *w.object("Phone").getComponent<engine::InputField>();
    engine::InputInjector::text("+31 a(20)");  // letters have no place in a phone number
    w.frame();
    EXPECT_EQ(field.text(), "+31 (20)");

    // Ending the edit puts the view back.
    engine::InputInjector::key(engine::Key::Enter);
    w.frame();
    EXPECT_FALSE(w.platform->textInputActive());
    EXPECT_FLOAT_EQ(rectOf(w, "Phone").min.y, before.min.y);
}

TEST(PhoneScreen, InputMethodCompositionShowsInTheFieldUntilItIsTyped) {
    uitest::UiWorld w(kScene);
    auto& field = *w.object("Phone").getComponent<engine::InputField>();
    field.setContentType(engine::InputField::ContentType::Standard);
    w.click("Phone");
    engine::InputInjector::text("Tok");
    engine::InputInjector::compose("yo");
    w.frame();
    auto* label = w.object("Phone/Text").getComponent<engine::Text>();
    EXPECT_EQ(label->text, "Tokyo");
    EXPECT_EQ(field.text(), "Tok") << "a composition is not typed text yet";

    engine::InputInjector::text("\xE6\x9D\xB1\xE4\xBA\xAC");  // the input method commits 東京
    w.frame();
    EXPECT_EQ(field.text(), "Tok\xE6\x9D\xB1\xE4\xBA\xAC");
    EXPECT_EQ(label->text, field.text());
}

}  // namespace

namespace {

// Two bottom strips (a notice, then the offline strip nearer the edge), a top-anchored button with
// a two-column placement for wide canvases and a tighter one for short ones.
const char* kStrips = R"({"objects": [
  {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectTransform"}], "children": [
    {"name": "Bottom", "components": [
        {"type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "pivot": [0.5, 0], "sizeDelta": [800, 120]},
        {"type": "Image"}, {"type": "Button"}]},
    {"name": "Item", "components": [
        {"type": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 1], "anchoredPosition": [0, -200], "sizeDelta": [400, 120],
         "layouts": [{"minWidth": 2000, "anchorMin": [0.75, 1], "anchorMax": [0.75, 1]}, {"maxHeight": 1500, "anchoredPosition": [0, -100]}]},
        {"type": "Image"}, {"type": "Button"}]},
    {"name": "Notice", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0], "anchoredPosition": [0, 20], "sizeDelta": [0, 200]},
        {"type": "Image"}, {"type": "EdgeStrip", "edge": "Bottom"}]},
    {"name": "Offline", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0], "sizeDelta": [0, 96]},
        {"type": "Image"}, {"type": "EdgeStrip", "edge": "Bottom"}]}]}
]})";

}  // namespace

TEST(PhoneScreen, EdgeStripsTakeTheirRoomAndStackTheLaterNearerTheEdge) {
    uitest::UiWorld w(kStrips);
    w.platform->setInsets({0.0f, 0.0f, 66.0f, 0.0f});  // a home bar: strips lie above it
    w.frame();
    // The reference screen: one canvas unit is one pixel.
    EXPECT_FLOAT_EQ(rectOf(w, "Offline").min.y, 66.0f);
    EXPECT_FLOAT_EQ(rectOf(w, "Notice").min.y, 66.0f + 96.0f + 20.0f);
    EXPECT_FLOAT_EQ(rectOf(w, "Bottom").min.y, 66.0f + 96.0f + 220.0f);
    // A strip switched off gives its room back at once.
    w.object("Notice").setActive(false);
    EXPECT_FLOAT_EQ(rectOf(w, "Bottom").min.y, 66.0f + 96.0f);
    w.object("Offline").setActive(false);
    EXPECT_FLOAT_EQ(rectOf(w, "Bottom").min.y, 66.0f);
}

TEST(PhoneScreen, ALayoutAppliesForItsRangeOfCanvasSizesAndCodeStillMovesTheElement) {
    struct Case {
        glm::ivec2 screen;
        float dpi;
        float centreShare;  // the item's centre as a share of the screen's width
        float top;          // canvas units from the top
    };
    const Case cases[] = {
        {{1080, 1920}, 0.0f, 0.5f, 200.0f},     // the reference: its own placement
        {{1600, 2560}, 320.0f, 0.75f, 200.0f},  // 2182 units wide: the right column
        {{1080, 1400}, 0.0f, 0.5f, 100.0f},     // short (1536 units, 1220 above the strips): the tighter place
    };
    for (const Case& c : cases) {
        uitest::UiWorld w(kStrips);
        w.platform->setScreenSize(c.screen);
        w.platform->setDensity(c.dpi);
        w.frame();
        auto* canvas = w.object("Canvas").getComponent<engine::Canvas>();
        const engine::UiRect r = rectOf(w, "Item");
        EXPECT_NEAR(r.center().x / static_cast<float>(c.screen.x), c.centreShare, 0.01f) << c.screen.x << "x" << c.screen.y;
        EXPECT_NEAR((static_cast<float>(c.screen.y) - r.max.y) / canvas->scaleFactor(), c.top, 0.5f) << c.screen.x << "x" << c.screen.y;
    }
    // The element's own fields stay the code's to change; a layout overrides only what it names.
    uitest::UiWorld w(kStrips);
    w.frame();
    w.object("Item").getComponent<engine::RectTransform>()->anchoredPosition.x = 100.0f;
    EXPECT_NEAR(rectOf(w, "Item").center().x, 540.0f + 100.0f, 0.01f);
}
