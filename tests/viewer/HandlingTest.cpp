// The viewer in a person's hands on the headless platform: taps against drags and pinches, Fit,
// the wheel near the model, search from the keyboard, the breadcrumb, and a level's root reached
// through a single child.
#include <gtest/gtest.h>

#include <fstream>

#include "app/basket/BasketManager.h"
#include "app/camera/CameraMovement.h"
#include "app/viewer/Breadcrumb.h"
#include "app/viewer/Search.h"
#include "engine/ui/Accessible.h"
#include "engine/input/Input.h"
#include "engine/ui/InputField.h"
#include "tests/viewer/PickingSupport.h"
#include "tools/modelgen/GlbBuilder.h"
#include "tools/modelgen/MeshGeometry.h"

using engine::GameObject;
using engine::InputInjector;
using MachineList::Machine;

namespace {

// The log line of a tap that hits no part, matched as it stands, double blank included. The tests
// compare how often it occurs, so a single unwanted deselection shows.
constexpr const char* kClickedNothing = "[ClickEvent] Clicked nothing. If selected, deselected those parts.  InfoCanvas had been disabled.";

// Opens the Cratewise machine for each test and adds short ways to gesture and to read the
// viewer's state. The lookups go by object name and dereference what they find, so they need the
// viewer's scene to be loaded.
class Handling : public Picking {
protected:
    void SetUp() override {
        open(std::make_shared<Machine>(0, "cratewise.glb", "Cratewise", 2));
        // A fatal failure in SetUp keeps the test body from running, so the tests may use the
        // controller without checking it again.
        ASSERT_NE(RuntimeController::RC, nullptr);
        t.frames(3);
    }
    CameraMovement& orbit() { return *GameObject::find("Main Camera")->getComponent<CameraMovement>(); }
    GameObject& pivot() { return *GameObject::find("CameraPoint"); }
    glm::quat turn() { return pivot().transform().rotation(); }
    // A quaternion and its negative are the same rotation, hence the inner abs. The tolerance is
    // coarse: a dot product of 0.9999 is a turn of about 1.6 degrees, so smaller turns count as
    // none. Use an angle where less matters.
    static bool same(const glm::quat& a, const glm::quat& b) { return std::abs(std::abs(glm::dot(a, b)) - 1.0f) < 1e-4f; }
    // A point of the screen where no part shows (the left edge, halfway up).
    glm::vec2 empty() {
        // Given as shares so that it follows the screen's size; at 1080 x 1920 it is (129.6, 960).
        const glm::vec2 screen = engine::Camera::screenSize();
        return {screen.x * 0.12f, screen.y * 0.5f};
    }
    // Moves to the start before pressing, so the press does not land where the pointer was last.
    // The press and each step get a frame of their own, and the release gets two; with 10 steps
    // that is 13 frames.
    void drag(glm::vec2 from, glm::vec2 to, int steps = 10) {
        InputInjector::pointerMove(from);
        InputInjector::pointerDown(from, 0);
        t.frames(1);
        // Counts up to and including steps, so the last move lands exactly on the end point. A
        // drag by (300, 80) in 10 steps moves (30, 8) a frame.
        for (int i = 1; i <= steps; ++i) {
            InputInjector::pointerMove(from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)));
            t.frames(1);
        }
        InputInjector::pointerUp(to, 0);
        t.frames(2);
    }
    Search& search() { return *GameObject::find("Search")->getComponent<Search>(); }
    engine::InputField& field() { return *GameObject::find("InputField")->getComponent<engine::InputField>(); }
    std::string crumbs() { return GameObject::find("Breadcrumb/Label")->getComponent<engine::Text>()->text; }
    // One frame is enough for the key to be taken up; what it animates needs more frames from the
    // caller.
    void key(engine::Key k) {
        InputInjector::key(k);
        t.frames(1);
    }
};

}  // namespace

TEST_F(Handling, OnlyATapSelectsDragsAndPinchesTurnTheModelAndKeepTheSelection) {
    ASSERT_TRUE(tapPart("CW-2311 Motor Housing"));
    EXPECT_TRUE(log.contains("[ClickEvent] CLICKED: CW-2311 Motor Housing"));
    EXPECT_EQ(cardName(), "CW-2000 Conveyor");
    // These two are the baseline: each gesture must leave both the highlight and the number of
    // deselections as they are here.
    const std::size_t flatBefore = flat().size();
    const std::size_t nothing = log.count(kClickedNothing);

    // One gesture, and whether it is expected to change the view. The lambdas run later, in the
    // loop, and capture by reference, so they use this test's own objects.
    struct Gesture {
        const char* what;
        std::function<void()> run;
        bool turns;  // the model turns (or zooms)
    };
    const glm::vec2 from = empty();
    const Gesture gestures[] = {
        {"a drag from empty space", [&] { drag(from, from + glm::vec2(300, 80)); }, true},
        {"a short, slow press without moving", [&] {
             // The pointer stays where it is for 30 frames. The press neither turns the model nor
             // counts as a tap: in empty space a tap would deselect and add the log line.
             InputInjector::pointerMove(from);
             InputInjector::pointerDown(from, 0);
             t.frames(30);  // half a second
             InputInjector::pointerUp(from, 0);
             t.frames(2);
         }, false},
        {"a pinch", [&] {
             // A static setting, so it is put back at the end of the gesture; the steps after this
             // one use the mouse again.
             engine::Input::setTouchDevice(true);
             InputInjector::touchBegin(0, from);
             t.frames(1);
             InputInjector::touchBegin(1, from + glm::vec2(200, 0));
             t.frames(1);
             // The first finger rests while the second moves away 20 a frame, so the distance
             // between them grows from 200 to 400.
             for (int i = 1; i <= 10; ++i) {
                 InputInjector::touchMove(1, from + glm::vec2(200.0f + 20.0f * static_cast<float>(i), 0));
                 t.frames(1);
             }
             // Both fingers lift before the next frame is run, so none passes with one finger left
             // on the screen.
             InputInjector::touchEnd(1, from + glm::vec2(400, 0));
             InputInjector::touchEnd(0, from);
             t.frames(2);
             engine::Input::setTouchDevice(false);
         }, true},
    };
    for (const auto& g : gestures) {
        SCOPED_TRACE(g.what);
        const glm::quat before = turn();
        const float distance = orbit().distance();
        g.run();
        // Either a turn or a change of distance counts, since a pinch may show in the distance
        // alone. Comparing with the flag also makes the test fail when the slow press does move
        // the view.
        EXPECT_EQ(g.turns, !same(turn(), before) || std::abs(orbit().distance() - distance) > 1e-3f);
        EXPECT_TRUE(cardShown());
        EXPECT_EQ(cardName(), "CW-2000 Conveyor");
        EXPECT_EQ(flat().size(), flatBefore) << "the highlight stays";
        EXPECT_EQ(log.count(kClickedNothing), nothing);
    }

    // A drag that starts on the card never turns the model.
    const glm::quat before = turn();
    // The card is still shown here, as the loop has checked, so it has a centre on the screen.
    const glm::vec2 onCard = *engine::UiModule::screenCenterOf(*GameObject::find("InfoCanvas/Part"));
    drag(onCard, onCard + glm::vec2(0, 400));
    EXPECT_TRUE(same(turn(), before));

    // A tap into empty space still deselects, with its line.
    tapAt(empty());
    // Exactly one more than the baseline: the drag over the card has added no line either.
    EXPECT_EQ(log.count(kClickedNothing), nothing + 1);
    EXPECT_FALSE(cardShown());
}

TEST_F(Handling, FitAndADoubleTapBringBackTheFramedViewWithoutAnUndoStep) {
    // The view as first framed, taken before anything moves; each way back is measured against
    // these three values.
    const glm::vec3 pivotAt = pivot().transform().position();
    const glm::quat framedTurn = turn();
    const float framed = orbit().distance();
    EXPECT_TRUE(same(framedTurn, engine::Transform::fromEuler({30, 35, 0}))) << "the first view is three-quarter";

    // Checks all that makes up the view: the pivot's place, its turn and the camera's distance,
    // the last to a thousandth of its value. The number of Mementos must still be 1, so framing
    // has added nothing to undo.
    auto expectFramed = [&](const char* what) {
        // A third of a second is 20 frames, so 40 leave room for the end of the animation.
        t.frames(40);  // the animation takes a third of a second
        EXPECT_LT(glm::distance(pivot().transform().position(), pivotAt), 1e-2f) << what;
        EXPECT_TRUE(same(turn(), framedTurn)) << what;
        EXPECT_NEAR(orbit().distance(), framed, framed * 1e-3f) << what;
        EXPECT_EQ(rc().Mementos.size(), 1u) << what;
    };
    // Leaves the framed view in distance and turn alike: 5 notches in and 15 out are 10 out in
    // sum. A failing ASSERT in a lambda leaves only the lambda, not the test.
    auto wander = [&] {
        InputInjector::scroll(5.0f);
        t.frames(1);
        InputInjector::scroll(-15.0f);
        t.frames(1);
        drag(empty(), empty() + glm::vec2(250, -120));
        ASSERT_FALSE(same(turn(), framedTurn));
    };
    wander();
    ASSERT_TRUE(tapControl("FitButton"));
    expectFramed("the Fit control");
    wander();
    // Both taps go to the same point, as a double tap needs.
    tapAt(empty());
    tapAt(empty());
    expectFramed("a double tap into empty space");
    for (engine::Key k : {engine::Key::F, engine::Key::Home}) {
        wander();
        key(k);
        expectFramed(k == engine::Key::F ? "F" : "Home");
    }
    // A double tap on a part: the first tap selects; the second adds nothing.
    wander();
    // Compared with this turn, not the framed one: the second tap must leave the view as the user
    // had turned it.
    const glm::quat wandered = turn();
    ASSERT_TRUE(tapPart("CW-2311 Motor Housing"));
    tapAt(lastTap);
    // As long as expectFramed waits, so that a framing started by the second tap would have shown
    // by now.
    t.frames(40);
    EXPECT_TRUE(same(turn(), wandered));
    EXPECT_EQ(cardName(), "CW-2000 Conveyor");
}

TEST_F(Handling, ThirtyNotchesEachWayNeverEnterTheModelAndEachMovesTheCameraTillItsLimit) {
    engine::Bounds box;
    for (auto* r : displayed()->getComponentsInChildren<engine::MeshRenderer>()) box.encapsulate(r->bounds());
    // The camera must stay out of the sphere of this radius about the box's centre, whatever side
    // it looks from.
    const float radius = glm::length(box.extents());
    // Thirty notches in come first, then thirty out from wherever those ended, so the way out
    // starts close to the model.
    for (float notch : {1.0f, -1.0f}) {
        for (int i = 0; i < 30; ++i) {
            SCOPED_TRACE(testing::Message() << notch << " #" << i);
            const float before = orbit().distance();
            InputInjector::scroll(notch);
            t.frames(1);
            const float after = orbit().distance();
            // A positive notch moves nearer and is held against the near limit, a negative one
            // against the far limit. Within a thousandth of the distance counts as there.
            const bool atLimit = std::abs(after - (notch > 0 ? orbit().nearLimit() : orbit().farLimit())) < 1e-3f * after;
            // A notch may do nothing only at the limit. Elsewhere it has to move by more than a
            // thousandth: from a distance of 10, by more than 0.01.
            EXPECT_TRUE(atLimit || std::abs(after - before) > 1e-3f * before);
            EXPECT_GT(glm::distance(GameObject::find("Main Camera")->transform().position(), box.center()), radius);
        }
    }
    EXPECT_GE(onScreen().share, 0.1f) << "at the far limit the model is still a tenth of the view";
}

TEST_F(Handling, SearchFromTheKeyboardAndFromTheNothingFoundCardEndsWithAPartNamedAndOffered) {
    ASSERT_TRUE(tapControl("SearchButton"));
    EXPECT_TRUE(field().isFocused()) << "typing goes to the field at once";
    InputInjector::text("Roller");
    t.frames(1);
    // Enough entries for the indexes 0 and 1 used below.
    ASSERT_GE(search().suggestions().size(), 5u);
    // No suggestion is highlighted yet, so Enter searches the typed word itself and not an entry
    // of the list.
    key(engine::Key::Enter);
    // The exact search finds nothing; the card lists what the user may have meant.
    ASSERT_TRUE(shown("nothingFound"));
    EXPECT_EQ(GameObject::find("Alternative0/Label")->getComponent<engine::Text>()->text, search().suggestions()[0]);
    // Copied before the tap, because the search that follows may change the list.
    const std::string first = search().suggestions()[0];
    ASSERT_TRUE(tapControl("Alternative0"));
    EXPECT_FALSE(shown("nothingFound"));
    // A search result is shown under this name, not the part's; the part's own name is on the
    // card.
    ASSERT_EQ(displayed()->name(), "machine Copy");
    EXPECT_TRUE(cardShown());
    EXPECT_EQ(cardName(), first);
    EXPECT_FALSE(shown("InfoCanvas/HideBtn")) << "hiding the one part shown would leave nothing";
    ASSERT_TRUE(tapControl("InfoCanvas/AddToBasket"));
    ASSERT_EQ(BasketManager::BM->Items.size(), 1u);
    EXPECT_EQ(BasketManager::BM->Items[0]->itemName(), first);

    // Arrows move through the suggestions; Enter searches the one picked.
    ASSERT_TRUE(tapControl("Reset"));
    ASSERT_TRUE(tapControl("SearchButton"));
    InputInjector::text("Roller");
    t.frames(1);
    const std::string second = search().suggestions()[1];
    // The highlight goes from none to 0, 1, back to 0 and to 1 again, so both directions are tried
    // and Enter takes the second entry.
    key(engine::Key::Down);
    key(engine::Key::Down);
    key(engine::Key::Up);
    key(engine::Key::Down);
    EXPECT_EQ(search().highlighted(), 1);
    key(engine::Key::Enter);
    ASSERT_EQ(displayed()->name(), "machine Copy");
    EXPECT_EQ(cardName(), second);

    // Escape closes the field and stays in the viewer.
    ASSERT_TRUE(tapControl("SearchButton"));
    ASSERT_TRUE(field().isFocused());
    InputInjector::back();
    t.frames(2);
    EXPECT_FALSE(shown("InputField"));
    EXPECT_EQ(engine::Scene::current()->name(), "RuntimeViewer");
    // ScenesManager's line would mean that the key had gone past the field to the scene.
    EXPECT_FALSE(log.contains("[ScenesManager] Escape button has been pressed."));
}

// The keyboard turns and zooms through the gestures' own code, at the same settings: an arrow
// turns as far as a drag of kKeyTurnDegrees' share of the screen's width, + and - move as a
// wheel notch. While the search field lists suggestions the arrows are the list's, and Escape
// closes the list first, then the field, and only then would leave the viewer.
TEST_F(Handling, ArrowsOrbitAndPlusMinusZoomAsTheGesturesDoAndTheSearchListTakesItsKeysFirst) {
    // The angle of the turn between two rotations. min keeps a dot product rounded above 1 from
    // making acos return NaN. Just below 1 a float is coarse: its next smaller value already reads
    // as about 0.04 degrees, so the bounds of 0.01 used here pass only when the product rounds to
    // 1.
    auto degreesBetween = [](const glm::quat& a, const glm::quat& b) {
        return glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(a, b)))));
    };
    // Each arrow below is undone by its opposite, so the drag later starts from this same view and
    // can be compared with byKey.
    const glm::quat framed = turn();
    key(engine::Key::Right);
    const glm::quat byKey = turn();
    EXPECT_GT(degreesBetween(byKey, framed), 1.0f) << "an arrow turns the model";
    key(engine::Key::Left);
    EXPECT_LT(degreesBetween(turn(), framed), 0.01f) << "the opposite arrow turns it back";
    key(engine::Key::Up);
    EXPECT_GT(degreesBetween(turn(), framed), 1.0f);
    key(engine::Key::Down);
    EXPECT_LT(degreesBetween(turn(), framed), 0.01f);

    // The drag covers the share of the width that turns by one key's angle. If, say, a full width
    // turned 360 degrees and a key 15, it would be 1/24 of the width, 45 of 1080.
    const float width = engine::Camera::screenSize().x;
    // Held at its end for a few frames, so the physics steps see all of the drag.
    const glm::vec2 from = empty(), to = from + glm::vec2(width * CameraMovement::kKeyTurnDegrees / CameraMovement::kTurnPerScreenWidth, 0.0f);
    InputInjector::pointerMove(from);
    InputInjector::pointerDown(from, 0);
    t.frames(3);
    InputInjector::pointerMove(to);
    t.frames(3);
    InputInjector::pointerUp(to, 0);
    t.frames(2);
    EXPECT_LT(degreesBetween(turn(), byKey), 0.5f) << "the drag of the same angle turns as far";
    // Frames the view again, so that the zoom steps do not start from the turned one.
    key(engine::Key::F);
    t.frames(40);

    const float before = orbit().distance();
    key(engine::Key::Plus);
    const float nearer = orbit().distance();
    EXPECT_LT(nearer, before);
    // Going back to the first distance gives the wheel notch below the same start as the plus key
    // had, which makes the two comparable.
    key(engine::Key::Minus);
    EXPECT_NEAR(orbit().distance(), before, before * 1e-4f);
    InputInjector::scroll(1.0f);
    t.frames(1);
    EXPECT_NEAR(orbit().distance(), nearer, nearer * 1e-4f) << "+ moves as one wheel notch";

    ASSERT_TRUE(tapControl("SearchButton"));
    InputInjector::text("Roller");
    t.frames(1);
    ASSERT_FALSE(search().suggestions().empty());
    // Taken after the field is open, so only what the arrow does can show in the comparison.
    const glm::quat searching = turn();
    key(engine::Key::Down);
    EXPECT_EQ(search().highlighted(), 0);
    EXPECT_LT(degreesBetween(turn(), searching), 0.01f) << "the arrows walk the list, the model stays";
    // Each back is given frames of its own, so one press closes one thing and the state between
    // the two can be checked.
    InputInjector::back();
    t.frames(2);
    EXPECT_TRUE(search().suggestions().empty()) << "the first Escape closes the list";
    EXPECT_FALSE(shown("Suggestions"));
    EXPECT_TRUE(shown("InputField"));
    EXPECT_TRUE(field().isFocused()) << "and leaves the field for typing";
    EXPECT_EQ(field().text(), "Roller");
    InputInjector::back();
    t.frames(2);
    EXPECT_FALSE(shown("InputField")) << "the second closes the field";
    EXPECT_EQ(engine::Scene::current()->name(), "RuntimeViewer");
    EXPECT_FALSE(log.contains("[ScenesManager] Escape button has been pressed."));
}

TEST_F(Handling, TheBreadcrumbNamesTheShownLevelsAndEachCrumbStepsBack) {
    EXPECT_EQ(crumbs(), "Cratewise");
    // The same part is tapped twice, but each time it stands for the piece of the shown level that
    // holds it: first the Conveyor, then the Drive Unit inside it.
    ASSERT_TRUE(tapInside("CW-2311 Motor Housing"));
    ASSERT_TRUE(tapControl("SelectBtn"));
    ASSERT_TRUE(tapInside("CW-2311 Motor Housing"));
    ASSERT_TRUE(tapControl("SelectBtn"));
    EXPECT_EQ(crumbs(), "Cratewise \u203A CW-2000 Conveyor \u203A CW-2300 Drive Unit");
    // A hide keeps the level.
    ASSERT_TRUE(tapInside("CW-2311 Motor Housing"));
    ASSERT_TRUE(tapControl("HideBtn"));
    EXPECT_EQ(crumbs(), "Cratewise \u203A CW-2000 Conveyor \u203A CW-2300 Drive Unit");
    // Crumbs count from 0 at the machine, so Crumb2 would be the Drive Unit, the level now shown.
    EXPECT_FALSE(shown("Breadcrumb/Crumb2")) << "no step back to where the user is";
    // One label draws the path: each crumb names its level for screen readers.
    auto crumb = engine::Accessible::of(*GameObject::find("Breadcrumb/Crumb1"));
    ASSERT_TRUE(crumb);
    EXPECT_EQ(crumb->describe(), "button \"CW-2000 Conveyor\"");
    ASSERT_TRUE(tapControl("Breadcrumb/Crumb1"));
    EXPECT_EQ(displayed()->name(), "CW-2000 Conveyor");
    EXPECT_EQ(crumbs(), "Cratewise \u203A CW-2000 Conveyor");
    // One for each of the two levels in the path; stepping back has dropped what was stored
    // further down.
    EXPECT_EQ(rc().Mementos.size(), 2u);

    // A search result stands under the machine.
    auto& s = search();
    // Called on both sides of setText: the field holds the name only for the second call, whose
    // result the crumbs then show.
    s.search();
    field().setText("CW-2111 Roller");
    s.search();
    t.frames(1);
    EXPECT_EQ(crumbs(), "Cratewise \u203A CW-2111 Roller");
    ASSERT_TRUE(tapControl("Breadcrumb/Crumb0"));
    EXPECT_EQ(crumbs(), "Cratewise");
    // Back at the machine there is one entry, as after opening it; the search has left none
    // behind.
    EXPECT_EQ(rc().Mementos.size(), 1u);
}

TEST_F(Handling, UndoResetAndFitTellWhatTheyDoOnADesktopWhileTheMouseRestsOnThem) {
    ASSERT_TRUE(tapInside("CW-2311 Motor Housing"));
    ASSERT_TRUE(tapControl("SelectBtn"));
    for (const char* button : {"stepBackBtn", "Reset", "FitButton"}) {
        SCOPED_TRACE(button);
        // Held as a pointer because the hint is inactive until the mouse has rested, and its
        // active state is what the test reads.
        GameObject* hint = GameObject::find(button)->findChild("Tooltip");
        ASSERT_NE(hint, nullptr);
        InputInjector::pointerMove(*engine::UiModule::screenCenterOf(*GameObject::find(button)));
        // Hidden after 10 frames and shown after 40 in all: the delay has to lie between about
        // 0.17 and 0.67 seconds.
        t.frames(10);
        EXPECT_FALSE(hint->activeSelf()) << "not at once";
        t.frames(30);
        EXPECT_TRUE(hint->activeSelf());
        // Moving away hides the hint within a frame and lets the wait for the next button start
        // anew.
        InputInjector::pointerMove(empty());
        t.frames(1);
        EXPECT_FALSE(hint->activeSelf());
    }
    EXPECT_EQ(GameObject::find("Reset/Label")->getComponent<engine::Text>()->text, "Reset");
    EXPECT_EQ(GameObject::find("stepBackBtn/Label")->getComponent<engine::Text>()->text, "Undo");
}

// Exports from modelling tools often wrap the model in one node that carries a mesh of its own
// and holds the rest: the single-child rule opens that node as the level's root, which is then
// the model's root as the user sees it.
TEST_F(Handling, ALevelsRootReachedThroughASingleChildOffersNeitherHideNorIsolate) {
    // The tree is Housing Assembly > Shell > Lid and Hinge > Pin. The Assembly and the Hinge have
    // no mesh. A node is given its parent's index, so parents are added first.
    tools::GlbBuilder glb;
    const int grey = glb.addMaterial("grey", {0.6f, 0.6f, 0.62f, 1});
    const int body = glb.addMesh("body", tools::MeshGeometry::box({4, 1, 4}), grey);
    const int small = glb.addMesh("small", tools::MeshGeometry::box({1, 1, 1}), grey);
    const int root = glb.addNode("Housing Assembly", -1);
    const int shell = glb.addNode("Shell", root, {0, 0, 0}, body);
    glb.addNode("Lid", shell, {-1.2f, 1.0f, 0}, small);
    const int hinge = glb.addNode("Hinge", shell, {1.2f, 1.0f, 0});
    glb.addNode("Pin", hinge, {0, 0, 0}, small);
    const auto bytes = glb.build();
    // The stream is a temporary, closed at the end of the statement, so the whole file is on disk
    // before it is asked for below.
    std::ofstream(server.bundles() / "demo" / "Wrapped.glb", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Takes the place of the machine opened in SetUp, and fetches the file just written by its
    // path on the test server.
    open(std::make_shared<Machine>(7, server.origin() + "/bundles/demo/Wrapped.glb", "Wrapped", 2));
    ASSERT_EQ(displayed()->name(), "Housing Assembly");

    // The Shell is the Assembly's single child and thus the level's root: its card has a name but
    // no action, and nothing is highlighted.
    ASSERT_TRUE(tapPart("Shell"));
    EXPECT_EQ(cardName(), "Shell");
    EXPECT_FALSE(shown("InfoCanvas/HideBtn"));
    EXPECT_FALSE(shown("InfoCanvas/SelectBtn"));
    EXPECT_TRUE(flat().empty());
    // Below it, the parts are parts again.
    ASSERT_TRUE(tapPart("Pin"));
    // The Pin was tapped, but the part on offer is the Shell's direct child that holds it.
    EXPECT_EQ(cardName(), "Hinge");
    EXPECT_TRUE(shown("InfoCanvas/HideBtn"));
    ASSERT_TRUE(tapControl("HideBtn"));
    EXPECT_EQ(PartLocator::find("Hinge"), nullptr);
    // The shadow has to be there first, or its absence at the end would prove nothing.
    ASSERT_NE(GameObject::find("ShadowSpot"), nullptr);

    // With nothing of the model shown, the shadow goes too.
    for (auto* r : displayed()->getComponentsInChildren<engine::MeshRenderer>()) r->gameObject().setActive(false);
    // The renderers were switched off directly and not through the Hide control, so the controller
    // is handed the changed state by hand.
    RuntimeController::RC->SaveDisplayedState(*displayed());
    t.frames(2);
    EXPECT_EQ(GameObject::find("ShadowSpot"), nullptr);
}
