// A scrolled list on the headless backend: rows clipped to the viewport, drags and the wheel
// scroll it within its ends, and a drag that starts on a row never clicks it.

#include "UiWorld.h"
#include "engine/ui/ScrollRect.h"

using engine::InputInjector;
using uitest::UiWorld;

namespace {

// Viewport 800 x 600 centred on the 1080 x 1920 screen: y 660..1260. Ten rows of 120 every 150
// units from the top of a 1500-unit content: row i's centre starts at y 1200 - 150 i, so rows
// 0..3 are visible and row 4 (y 600) is clipped away.
std::string listScene() {
    std::string rows;
    for (int i = 0; i < 10; ++i)
        rows += std::string(i ? "," : "") + R"({"name": "Row)" + std::to_string(i) + R"(", "components": [
            {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 120],
             "anchoredPosition": [0, )" + std::to_string(-150 * i) + R"(]},
            {"type": "Image"},
            {"type": "Button", "onClick": [{"target": "Log", "op": "takeText", "arg": "Row)" + std::to_string(i) + R"("}]}]})";
    return R"({"objects": [
      {"name": "Log", "components": [{"type": "Recorder"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "List", "components": [
          {"type": "RectTransform", "sizeDelta": [800, 600]}, {"type": "ScrollRect"}, {"type": "RectMask"}],
         "children": [{"name": "Content", "components": [
          {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 1500]}],
          "children": [)" + rows + "]}]}]}]}";
}

void drag(UiWorld& w, glm::vec2 from, glm::vec2 to) {
    InputInjector::pointerDown(from);
    w.frame();
    for (int step = 1; step <= 4; ++step) {
        InputInjector::pointerMove(from + (to - from) * (static_cast<float>(step) / 4.0f));
        w.frame();
    }
    InputInjector::pointerUp(to);
    w.frame();
}


// Each test gets a fresh list, scrolled to its top.
class ScrollList : public ::testing::Test {
protected:
    UiWorld w{listScene()};
};

}  // namespace

TEST_F(ScrollList, ATapOnAVisibleRowClicksItAClippedRowCannotBeTapped) {
    w.click(glm::vec2(540, 1200));
    w.click(glm::vec2(540, 600));  // where row 4 lies, below the viewport
    EXPECT_EQ(w.calls(), std::vector<std::string>{"text:Row0"});
}

TEST_F(ScrollList, ADragScrollsByTheDistanceMovedAndNeverClicksTheRowItStartedOn) {
    drag(w, glm::vec2(540, 1200), glm::vec2(540, 1500));
    EXPECT_TRUE(w.calls().empty());
    EXPECT_FLOAT_EQ(w.centre("Row4").y, 900.0f);  // 600 + 300
    w.click(glm::vec2(540, 900));
    EXPECT_EQ(w.calls(), std::vector<std::string>{"text:Row4"});
}

TEST_F(ScrollList, ASmallWobbleUnderTheThresholdIsStillATap) {
    drag(w, glm::vec2(540, 1200), glm::vec2(548, 1210));
    EXPECT_EQ(w.calls(), std::vector<std::string>{"text:Row0"});
    EXPECT_FLOAT_EQ(w.centre("Row0").y, 1200.0f);
}

TEST_F(ScrollList, ScrollingStopsAtBothEnds) {
    auto* list = w.object("List").getComponent<engine::ScrollRect>();
    drag(w, glm::vec2(540, 700), glm::vec2(540, 1900));
    drag(w, glm::vec2(540, 700), glm::vec2(540, 1900));
    EXPECT_FLOAT_EQ(w.centre("Row9").y, 750.0f);  // the last row rests at the bottom edge
    EXPECT_FLOAT_EQ(list->verticalNormalizedPosition(), 0.0f);
    drag(w, glm::vec2(540, 1250), glm::vec2(540, 100));
    EXPECT_FLOAT_EQ(w.centre("Row0").y, 1200.0f);
    EXPECT_FLOAT_EQ(list->verticalNormalizedPosition(), 1.0f);
}

TEST_F(ScrollList, TheWheelScrollsOneControlHeightAStepTowardsTheUserMeaningDownTheList) {
    InputInjector::pointerMove(glm::vec2(540, 960));
    InputInjector::scroll(-1.0f);
    w.frame();
    EXPECT_FLOAT_EQ(w.centre("Row0").y, 1320.0f);
    InputInjector::scroll(2.0f);
    w.frame();
    EXPECT_FLOAT_EQ(w.centre("Row0").y, 1200.0f);
    InputInjector::pointerMove(glm::vec2(540, 300));  // the wheel outside the list does nothing
    InputInjector::scroll(-1.0f);
    w.frame();
    EXPECT_FLOAT_EQ(w.centre("Row0").y, 1200.0f);
}
