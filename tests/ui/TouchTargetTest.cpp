// A control drawn smaller than a finger still takes a press within 44 x 44 points of its centre,
// without taking presses from a neighbour it was drawn beside or from a panel drawn over it.
#include "UiWorld.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiRaycaster.h"

using uitest::UiWorld;

namespace {

// Headless portrait screen at the reference density: 44 points are 120 pixels, canvas units are
// pixels, y up from the centre. Small and Next are 60 px squares 80 px apart; Covered sits beside
// a panel drawn after it.
const char* kScene = R"({"objects": [
  {"name": "Log", "components": [{"type": "Recorder"}]},
  {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectTransform"}], "children": [
    {"name": "Small", "components": [
        {"type": "RectTransform", "anchoredPosition": [0, 0], "sizeDelta": [60, 60]},
        {"type": "Image"}, {"type": "Button", "onClick": [{"target": "Log", "op": "takeText", "arg": "small"}]}]},
    {"name": "Next", "components": [
        {"type": "RectTransform", "anchoredPosition": [80, 0], "sizeDelta": [60, 60]},
        {"type": "Image"}, {"type": "Button", "onClick": [{"target": "Log", "op": "takeText", "arg": "next"}]}]},
    {"name": "Covered", "components": [
        {"type": "RectTransform", "anchoredPosition": [0, -400], "sizeDelta": [60, 60]},
        {"type": "Image"}, {"type": "Button", "onClick": [{"target": "Log", "op": "takeText", "arg": "covered"}]}]},
    {"name": "Panel", "components": [
        {"type": "RectTransform", "anchoredPosition": [200, -400], "sizeDelta": [340, 400]},
        {"type": "Image", "color": "surface"}]}
  ]}
]})";

}  // namespace

TEST(TouchTargets, ASmallControlTakesPressesWithin44PointsButNotFromANeighbourOrThroughAPanel) {
    UiWorld w{kScene};
    const glm::vec2 small = w.centre("Small"), covered = w.centre("Covered");
    const engine::UiRect hit = w.object("Small").getComponent<engine::Selectable>()->hitRect();
    EXPECT_NEAR(hit.size().x, 120.0f, 0.5f);
    EXPECT_NEAR(hit.size().y, 120.0f, 0.5f);

    struct Case {
        const char* what;
        glm::vec2 at;
        const char* clicks;  // "" when nothing
    };
    const Case cases[] = {
        {"on Small", small, "small"},
        {"beside Small, outside what is drawn", small + glm::vec2(-55.0f, 0.0f), "small"},
        {"below Small, outside what is drawn", small + glm::vec2(0.0f, -50.0f), "small"},
        {"between the two, nearer Small", small + glm::vec2(35.0f, 0.0f), "small"},
        {"on Next's edge, inside Small's grown area", small + glm::vec2(55.0f, 0.0f), "next"},
        {"past the grown area", small + glm::vec2(-70.0f, 0.0f), ""},
        {"beside Covered, on the panel drawn over its grown area", covered + glm::vec2(45.0f, 0.0f), ""},
        {"beside Covered, off the panel", covered + glm::vec2(-45.0f, 0.0f), "covered"},
    };
    for (const Case& c : cases) {
        w.calls().clear();
        w.click(c.at);
        const std::vector<std::string> want = *c.clicks ? std::vector<std::string>{std::string("text:") + c.clicks}
                                                        : std::vector<std::string>{};
        EXPECT_EQ(w.calls(), want) << c.what;
    }
}
