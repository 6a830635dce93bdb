// A scrolled list on the headless backend: rows clipped to the viewport, drags and the wheel
// scroll it within its ends, and a drag that starts on a row never clicks it.

#include "UiWorld.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"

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

namespace {

// A page in a 600-unit list: a title (top 20, 60 high), a wrapped paragraph (gap 10, 100 high), a
// button (gap 30, 120 high) whose label wraps, and a note (gap 20, 50 high) folded away by its group.
std::string pageScene() {
    return R"({"objects": [
      {"name": "Log", "components": [{"type": "Recorder"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "List", "components": [
          {"type": "RectTransform", "sizeDelta": [800, 600]}, {"type": "ScrollRect"}, {"type": "RectMask"}],
         "children": [{"name": "Content", "components": [
          {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 100]},
          {"type": "VerticalLayout", "paddingBottom": 40}],
          "children": [
           {"name": "Title", "components": [{"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
             "anchoredPosition": [0, -20], "sizeDelta": [0, 60]}, {"type": "Text", "text": "Title", "wrap": false}]},
           {"name": "Paragraph", "components": [{"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
             "anchoredPosition": [0, -90], "sizeDelta": [0, 100]}, {"type": "Text", "text": "Long words", "wrap": true}]},
           {"name": "Button", "components": [{"type": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 0.5],
             "anchoredPosition": [0, -280], "sizeDelta": [400, 120]}, {"type": "Image"},
             {"type": "Button", "onClick": [{"target": "Log", "op": "hit"}]}],
            "children": [{"name": "Label", "components": [{"type": "RectTransform", "stretch": true, "sizeDelta": [0, -20]},
             {"type": "Text", "text": "Press", "wrap": true}]}]},
           {"name": "Note", "components": [{"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
             "anchoredPosition": [0, -360], "sizeDelta": [0, 50]}, {"type": "CanvasGroup", "alpha": 0},
             {"type": "Text", "text": "Note", "wrap": true}]}]}]}]}]})";
}

}  // namespace

// A page stacks its rows with the file's gaps and grows with its texts (as a bigger text size
// measures them): the rows below move down, the list's content grows, and scrolling reaches the end.
TEST(PageLayout, RowsGrowWithTheirTextsAndTheListScrollsToReachThem) {
    UiWorld w{pageScene()};
    auto top = [&](const char* name) { return w.object(name).getComponent<engine::RectTransform>()->canvasRect().max.y; };
    auto height = [&](const char* name) { return w.object(name).getComponent<engine::RectTransform>()->canvasRect().size().y; };
    w.frame();
    const float listTop = top("Content");
    // As designed: the note is folded away and takes no room.
    EXPECT_FLOAT_EQ(listTop - top("Paragraph"), 90.0f);
    EXPECT_FLOAT_EQ(listTop - top("Button"), 220.0f);
    EXPECT_FLOAT_EQ(height("Content"), 220.0f + 120.0f + 40.0f);

    // The texts measured taller: the paragraph needs 300, the button's label 180 (its box 20 less).
    w.object("Paragraph").getComponent<engine::Text>()->noteMeasuredHeight(300.0f);
    w.object("Button/Label").getComponent<engine::Text>()->noteMeasuredHeight(180.0f);
    w.object("Title").getComponent<engine::Text>()->noteMeasuredHeight(500.0f);  // one line: no growth
    w.object("Note").getComponent<engine::CanvasGroup>()->alpha = 1.0f;
    w.frame();
    EXPECT_FLOAT_EQ(height("Title"), 60.0f);
    EXPECT_FLOAT_EQ(height("Paragraph"), 300.0f);
    EXPECT_FLOAT_EQ(listTop - top("Button"), 90.0f + 300.0f + 30.0f);
    EXPECT_FLOAT_EQ(height("Button"), 200.0f);
    EXPECT_FLOAT_EQ(w.object("Button").getComponent<engine::RectTransform>()->canvasRect().size().x, 400.0f);  // its width stays
    EXPECT_FLOAT_EQ(listTop - top("Note"), 420.0f + 200.0f + 20.0f);
    EXPECT_FLOAT_EQ(height("Content"), 640.0f + 50.0f + 40.0f);

    // The button now lies below the window; dragging the list up brings it in and it takes a tap.
    auto* list = w.object("List").getComponent<engine::ScrollRect>();
    list->setVerticalNormalizedPosition(0.0f);
    w.frame();
    const glm::vec2 button = w.centre("Button");
    EXPECT_GT(button.y, 660.0f);
    w.click(button);
    EXPECT_EQ(w.calls(), std::vector<std::string>{"hit"});
}
