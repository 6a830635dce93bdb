/*
 * Tests the engine core: hook order, fixed steps, deferred destruction, scene switches, look-ups,
 * copies, event bindings, loader errors, routines, input and transforms. Most tests write a small
 * JSON scene, load it, run a known number of frames and compare the result. Probe components
 * append their hooks to one shared list, which the fixture empties before each test. A scene load
 * and a destroy take effect during a later frame run, so tests run a frame before they look at the
 * outcome. The Transform tests need no engine and use objects outside a scene.
 */
#include <gtest/gtest.h>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/CopyContext.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/LiveSet.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneFile.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/InputInjector.h"
#include "tests/support/TestEngine.h"

using namespace engine;
using testing_support::TestEngine;

namespace {

// Shared by all Probes, whichever object they sit on, so it gives one order across the scene.
// Tests also clear it halfway to look at a single step.
std::vector<std::string> trace;

// Records every hook it sees, tagged with its label.
class Probe : public Component {
public:
    std::string label;
    Handle<GameObject> buddy;
    Event onPing;
    bool destroySelfOnUpdate = false;
    int pings = 0;
    std::string lastArg;

    void awake() override { trace.push_back("awake " + label); }
    void start() override { trace.push_back("start " + label); }
    void update() override {
        trace.push_back("update " + label);
        // The object outlives this call and the rest of the frame's updates, so the hook can
        // return normally.
        if (destroySelfOnUpdate) GameObject::destroy(gameObject());
    }
    void fixedUpdate() override { trace.push_back("fixed " + label); }
    void onDestroy() override { trace.push_back("destroy " + label); }
    // For a handle into the copied subtree, the context gives the matching object of the copy.
    // Without this, a copy's buddy and event targets would still be the original's children.
    void remapReferences(const CopyContext& ctx) override { buddy = ctx.map(buddy); onPing.remap(ctx); }
    void ping() { ++pings; }
    void pingWith(std::string arg) { lastArg = arg; }
};

// Counts only; no update hook of its own, so the frame loop never visits it per frame.
class Quiet : public Component {};

// Makes the listed fields settable from scene JSON and the operations callable from event
// bindings. pings and lastArg are left out: they are results that tests read directly. SetUp runs
// this before each fixture test, so the same names are defined repeatedly within one process.
void registerProbe() {
    ComponentRegistry::define<Probe>("Probe")
        .field("label", &Probe::label)
        .field("buddy", &Probe::buddy)
        .field("onPing", &Probe::onPing)
        .field("destroySelfOnUpdate", &Probe::destroySelfOnUpdate)
        .op("ping", &Probe::ping)
        .op("pingWith", &Probe::pingWith);
    ComponentRegistry::define<Quiet>("Quiet");
}

// Searching backwards from position 0 can match just at the start, so this is a "starts with"
// test. The entries keep their order: with "update", the list "awake a", "update a", "update b"
// gives the last two.
std::vector<std::string> only(const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& t : trace)
        if (t.rfind(prefix, 0) == 0) out.push_back(t);
    return out;
}

// The test framework builds a new fixture for each test, so each one gets its own engine and
// starts again at frame zero.
class CoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        trace.clear();
        registerProbe();
    }
    TestEngine t;
};

const char* kTwoProbes = R"({"objects": [
  {"name": "A", "components": [{"type": "Probe", "label": "a"}]},
  {"name": "B", "components": [{"type": "Probe", "label": "b"}],
   "children": [{"name": "C", "active": false, "components": [{"type": "Probe", "label": "c"}]}]}
]})";

}  // namespace

TEST_F(CoreTest, SceneLoadRunsAllCreationHooksBeforeAnyStartAndStartsBeforeUpdates) {
    t.writeScene("S", kTwoProbes);
    t.engine().loadScene("S");
    t.frames(1);
    // The inactive C is neither woken nor started.
    std::vector<std::string> firstFrame(trace.begin(), trace.end());
    // The whole list is compared, so an extra hook fails the test too. No "fixed" entry is
    // expected: one frame of 1/60 s, about 0.0167 s, is shorter than the 0.02 s step.
    EXPECT_EQ(firstFrame, (std::vector<std::string>{"awake a", "awake b", "start a", "start b", "update a", "update b"}));
    trace.clear();
    GameObject::find("B")->findChild("C")->setActive(true);  // wakes at once, starts next frame
    EXPECT_EQ(trace, (std::vector<std::string>{"awake c"}));
    t.frames(1);
    EXPECT_EQ(only("start"), (std::vector<std::string>{"start c"}));
}

TEST_F(CoreTest, FixedStepsComeFromAnAccumulator) {
    t.writeScene("S", R"({"objects": [{"name": "A", "components": [{"type": "Probe", "label": "a"}]}]})");
    t.engine().loadScene("S");
    // 1/60 s frames and 0.02 s steps: the step count after n frames is floor(n / 60 / 0.02).
    const std::vector<std::pair<int, std::size_t>> cases = {{1, 0}, {2, 1}, {3, 2}, {6, 5}, {60, 50}};
    // The frame counts are totals since the load, so each case runs just the difference: from 6 to
    // 60 it runs 54 more. The trace is not cleared in between and holds the steps so far. After 3
    // frames 0.05 s have passed, which gives 2 steps and leaves 0.01 s for the next frame.
    int ran = 0;
    for (auto [frames, steps] : cases) {
        t.frames(frames - ran);
        ran = frames;
        EXPECT_EQ(only("fixed").size(), steps) << "after " << frames << " frames";
    }
}

TEST_F(CoreTest, DestroyIsDeferredToTheEndOfTheFrame) {
    t.writeScene("S", R"({"objects": [{"name": "A", "components": [{"type": "Probe", "label": "a", "destroySelfOnUpdate": true}]},
                                       {"name": "B", "components": [{"type": "Probe", "label": "b"}]}]})");
    t.engine().loadScene("S");
    t.frames(1);
    // A destroyed itself in its update; B's update in the same frame still ran, then A went.
    EXPECT_EQ(only("update"), (std::vector<std::string>{"update a", "update b"}));
    EXPECT_EQ(trace.back(), "destroy a");
    EXPECT_EQ(GameObject::find("A"), nullptr);
    EXPECT_NE(GameObject::find("B"), nullptr);
}

TEST_F(CoreTest, SceneSwitchTakesEffectNextFrameAndKeepsSurvivors) {
    t.writeScene("One", R"({"objects": [{"name": "Keeper", "components": [{"type": "Probe", "label": "k"}]},
                                         {"name": "Local", "components": [{"type": "Probe", "label": "l"}]}]})");
    t.writeScene("Two", R"({"objects": [{"name": "New", "components": [{"type": "Probe", "label": "n"}]}]})");
    t.engine().loadScene("One");
    t.frames(1);
    // Set before the switch is carried out; the flag decides whether the object is kept when the
    // old scene's objects go.
    GameObject::find("Keeper")->setSurvivesSceneChange(true);
    t.engine().loadScene("Two");
    EXPECT_EQ(t.engine().activeSceneName(), "One");  // not yet
    EXPECT_NE(GameObject::find("Local"), nullptr);
    trace.clear();
    t.frames(1);
    EXPECT_EQ(t.engine().activeSceneName(), "Two");
    EXPECT_EQ(GameObject::find("Local"), nullptr);
    EXPECT_NE(GameObject::find("Keeper"), nullptr);
    EXPECT_NE(GameObject::find("New"), nullptr);
    // The trace was emptied just before this frame, so the old scene's object is destroyed before
    // any hook of the new scene runs.
    EXPECT_EQ(trace.front(), "destroy l");
    // The new object is already updated in the frame that makes the switch, after the survivor.
    EXPECT_EQ(only("update"), (std::vector<std::string>{"update k", "update n"}));
}

TEST_F(CoreTest, LookupsByNamePathAndTagSeeActiveObjectsOnly) {
    t.writeScene("S", R"({"objects": [
      {"name": "Canvas", "children": [
        {"name": "InputEmail", "children": [{"name": "Placeholder"}]},
        {"name": "Hidden", "active": false, "tag": "machine", "children": [{"name": "Inner"}]},
        {"name": "Model", "tag": "machine"}]}]})");
    t.engine().loadScene("S");
    t.frames(1);
    // A null expectedPath means the query must find nothing.
    struct Case { const char* query; const char* expectedPath; };
    const Case cases[] = {
        {"Placeholder", "Canvas/InputEmail/Placeholder"},
        {"InputEmail/Placeholder", "Canvas/InputEmail/Placeholder"},   // may start anywhere
        {"/Canvas/InputEmail/Placeholder", "Canvas/InputEmail/Placeholder"},
        {"/InputEmail/Placeholder", nullptr},                          // a leading "/" anchors at a root
        {"Hidden", nullptr},                                           // inactive
        {"Inner", nullptr},                                            // below an inactive object
        {"Hidden/Inner", nullptr},
        {"Nothing", nullptr},
    };
    for (const auto& c : cases) {
        GameObject* o = GameObject::find(c.query);
        if (c.expectedPath) {
            ASSERT_NE(o, nullptr) << c.query;
            EXPECT_EQ(o->path(), c.expectedPath) << c.query;
        } else {
            EXPECT_EQ(o, nullptr) << c.query;
        }
    }
    // Two objects carry this tag, and the inactive Hidden comes first in the tree, so the result
    // shows that it is passed over.
    EXPECT_EQ(GameObject::findWithTag("machine")->name(), "Model");
    EXPECT_EQ(GameObject::findGameObjectsWithTag("machine").size(), 1u);
    // Child look-ups through the transform see inactive objects.
    EXPECT_NE(GameObject::find("Canvas")->findChild("Hidden/Inner"), nullptr);
}

TEST_F(CoreTest, SubtreeWalksGoInTreeOrderAndLookUpsByNameMaySeeInactiveObjects) {
    t.writeScene("S", R"({"objects": [
      {"name": "Root", "children": [
        {"name": "A", "children": [{"name": "A1"}, {"name": "A2"}]},
        {"name": "Off", "active": false, "children": [{"name": "Under"}]},
        {"name": "B"}]},
      {"name": "Second", "children": [{"name": "Under"}]}]})");
    t.engine().loadScene("S");
    t.frames(1);
    GameObject& root = *GameObject::find("Root");
    // Runs one walk and returns the visited names as text. pastAt names an object whose children
    // are skipped, stopAt one that ends the walk; null leaves that choice out. The end of the text
    // tells whether visitSubtree reported a complete walk ("|") or an early end ("stopped").
    auto walk = [&](bool activeOnly, const char* pastAt, const char* stopAt) {
        std::string order;
        const bool through = root.visitSubtree(
            [&](GameObject& o) {
                // The name is added before the answer is chosen, so an object that is passed or
                // stopped at still appears in the text.
                order += o.name() + " ";
                if (o.name() == (stopAt ? stopAt : "")) return GameObject::Walk::Stop;
                if (o.name() == (pastAt ? pastAt : "")) return GameObject::Walk::Past;
                return GameObject::Walk::Into;
            },
            activeOnly);
        return order + (through ? "|" : "stopped");
    };
    EXPECT_EQ(walk(false, nullptr, nullptr), "Root A A1 A2 Off Under B |");
    EXPECT_EQ(walk(true, nullptr, nullptr), "Root A A1 A2 B |");  // the switched-off branch left out
    // A itself is visited, A1 and A2 below it are not, and the walk goes on with A's next sibling.
    EXPECT_EQ(walk(false, "A", nullptr), "Root A Off Under B |");
    EXPECT_EQ(walk(false, nullptr, "A1"), "Root A A1 stopped");

    // The first of a name in tree order, inactive or below an inactive object, as find is not.
    ASSERT_NE(GameObject::findIncludingInactive("Off"), nullptr);
    // Two objects have this name. The one below the inactive Off comes first in tree order, so the
    // two kinds of look-up give different results.
    EXPECT_EQ(GameObject::findIncludingInactive("Under")->path(), "Root/Off/Under");
    EXPECT_EQ(GameObject::find("Under")->path(), "Second/Under");
    EXPECT_EQ(GameObject::findIncludingInactive("Nothing"), nullptr);
}

namespace {
// The LiveSet base takes the component's own type, which gives Marker a set of its own and the
// activeIn call used below.
struct Marker : Component, LiveSet<Marker> {};
}  // namespace

// What a walk of the scene would meet, without the walk: tree order (not the order of making),
// copies counted, switched-off objects, disabled components and destroyed ones left out.
TEST_F(CoreTest, LiveComponentsAreFoundInTreeOrderAsAWalkWouldMeetThem) {
    t.writeScene("S", R"({"objects": [{"name": "First"}, {"name": "Second", "children": [{"name": "Off", "active": false}]}]})");
    t.engine().loadScene("S");
    t.frames(1);
    auto names = [&] {
        std::string out;
        for (Marker* m : Marker::activeIn(*Scene::current())) out += m->gameObject().name() + " ";
        return out;
    };
    // Added in the order Second, Off, First, so a list kept in order of making would fail the
    // first check.
    GameObject::find("Second")->addComponent<Marker>();
    GameObject::findIncludingInactive("Off")->addComponent<Marker>();
    Marker& first = GameObject::find("First")->addComponent<Marker>();
    EXPECT_EQ(names(), "First Second ");
    // The copy brings along its own Off child with a Marker. That child is inactive as well, so
    // "Copy" is the one name added. The rename keeps the two objects called Second apart in the
    // text.
    GameObject& copy = GameObject::instantiate(*GameObject::find("Second"));
    copy.setName("Copy");
    EXPECT_EQ(names(), "First Second Copy ");
    first.setEnabled(false);
    // Finds the Off below the original Second, which comes before the copy's in tree order. The
    // copy's Off stays inactive, so the next check expects the name once.
    GameObject::findIncludingInactive("Off")->setActive(true);
    EXPECT_EQ(names(), "Second Off Copy ");
    GameObject::destroy(copy);
    t.frames(1);
    EXPECT_EQ(names(), "Second Off ");
}

TEST_F(CoreTest, CopiesTakeTheSubtreeWithComponentsActiveStatesAndInnerReferences) {
    t.writeScene("S", R"({"objects": [
      {"name": "Root", "components": [{"type": "Probe", "label": "r", "buddy": "Root/Kid",
                                        "onPing": [{"target": "Root/Kid", "op": "ping"}]}],
       "children": [{"name": "Kid", "components": [{"type": "Probe", "label": "k"}]},
                    {"name": "Off", "active": false}]}]})");
    t.engine().loadScene("S");
    t.frames(1);
    GameObject& original = *GameObject::find("Root");
    GameObject& copy = GameObject::instantiate(original);
    ASSERT_EQ(copy.childCount(), 2u);
    EXPECT_FALSE(copy.child(1).activeSelf());
    auto* probe = copy.getComponent<Probe>();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->label, "r");
    // References inside the copied subtree follow the copy, and so do event bindings.
    EXPECT_EQ(probe->buddy.get(), &copy.child(0));
    // Invoked on the copy: its Kid counts the ping and the original's Kid stays at zero, so the
    // binding's target was mapped and not just duplicated.
    probe->onPing.invoke();
    EXPECT_EQ(copy.child(0).getComponent<Probe>()->pings, 1);
    EXPECT_EQ(original.child(0).getComponent<Probe>()->pings, 0);
    // Destroying the original leaves a copy's handle to it reading as none.
    Handle<GameObject> h = original.handle();
    // Once the next frame has run, the reference "original" must not be used; the handle can still
    // be asked and then reads as empty.
    GameObject::destroy(original);
    t.frames(1);
    EXPECT_FALSE(h);
}

TEST_F(CoreTest, EventBindingsPassTheirOwnOrTheEventsArgument) {
    t.writeScene("S", R"({"objects": [{"name": "A", "components": [{"type": "Probe", "label": "a",
        "onPing": [{"target": "A", "op": "pingWith", "arg": "Machine"}, {"target": "A", "component": "Probe", "op": "pingWith"}]}]}]})");
    t.engine().loadScene("S");
    t.frames(1);
    auto* p = GameObject::find("A")->getComponent<Probe>();
    // Both bindings call pingWith on the same Probe, in list order: the first brings its own
    // "Machine", the second has no argument and takes "typed". lastArg keeps the later one.
    p->onPing.invoke(std::string("typed"));
    EXPECT_EQ(p->lastArg, "typed");  // the second binding ran last, with the event's value
}

TEST_F(CoreTest, SceneFileErrorsNameTheFileAndObject) {
    // The fragment is a part of the expected message, so the wording around it may change without
    // breaking the case.
    struct Case { const char* json; const char* fragment; };
    const Case cases[] = {
        {R"({"objects": [{"name": "X", "components": [{"type": "Nope"}]}]})", "object \"X\": unknown component type \"Nope\""},
        {R"({"objects": [{"name": "X", "components": [{"type": "Probe", "colour": 1}]}]})", "has no field \"colour\""},
        {R"({"objects": [{"name": "X", "components": [{"type": "Probe", "label": 5}]}]})", "cannot take 5"},
        {R"({"objects": [{"name": "X", "components": [{"type": "Probe", "onPing": [{"target": "Y", "op": "ping"}]}]}]})", "event target not found"},
        {R"({"objects": [{"name": "X", "components": [{"type": "Probe", "onPing": [{"target": "X", "op": "pong"}]}]}]})", "no component offers the operation \"pong\""},
        {R"({"objects": [{"name": "X", "colour": 1}]})", "unknown key \"colour\""},
        {R"({"objects": [)", "not valid JSON"},
        // Values of the wrong kind are errors too, never an exception out of the loader.
        {R"({"objects": [{"name": ["X"]}]})", "\"name\" must be a text"},
        {R"({"objects": [{"name": "X", "active": "yes"}]})", "\"active\" must be true or false"},
        {R"({"objects": [{"name": "X", "overrides": [1]}]})", "an override must be an object"},
        {R"({"objects": [{"name": "X", "children": 3}]})", "\"children\" must be a list"},
    };
    for (const auto& c : cases) {
        // Errors come back in the result and are not thrown. The name given here has no file
        // behind it; it is the label that the messages must carry.
        auto r = SceneFile::parse(c.json, "scenes/Bad.json");
        ASSERT_FALSE(r.ok()) << c.json;
        EXPECT_NE(r.errors.front().find(c.fragment), std::string::npos) << r.errors.front();
        EXPECT_NE(r.errors.front().find("scenes/Bad.json"), std::string::npos);
    }
    // A template name longer than the system allows for a file name is simply not found.
    const auto r = SceneFile::parse(R"({"objects": [{"name": "X", "template": ")" + std::string(5000, 'x') + R"("}]})", "scenes/Bad.json");
    // The failed look-up has to arrive as an ordinary error in the result; an exception from the
    // file system would end the test before this line.
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.errors.front().find("not found"), std::string::npos) << r.errors.front();
}

namespace {

// Writes a line after each kind of wait with the frame it resumed in, so the log shows when the
// engine continued the routine.
class Waiter : public Component {
public:
    std::vector<std::string> log;
    // The routine runs at once up to its first wait, so "begin" is logged in the frame in which
    // the component starts.
    void start() override { startRoutine(run()); }
    Routine run() {
        log.push_back("begin");
        co_await WaitFrame{};
        log.push_back("frame " + std::to_string(Time::frameCount()));
        co_await WaitSeconds{0.1};
        log.push_back("after 0.1 s at frame " + std::to_string(Time::frameCount()));
        // Resumes later in the same frame, not in the next one, so the last two lines carry the
        // same frame number.
        co_await WaitEndOfFrame{};
        log.push_back("end of frame " + std::to_string(Time::frameCount()));
    }
};

}  // namespace

TEST_F(CoreTest, RoutinesResumeOnTheFakeClockAndEndWithTheirComponent) {
    GameObject& o = GameObject::create("W");
    auto& w = o.addComponent<Waiter>();
    t.frames(1);  // frame 1: started, ran to its first wait
    EXPECT_EQ(w.log, (std::vector<std::string>{"begin"}));
    t.frames(1);
    EXPECT_EQ(w.log.back(), "frame 2");
    // The wait began at t = 2/60; 0.1 s later is t = 8/60, frame 8.
    t.frames(5);
    // Frames 3 to 7 add nothing: frame 7 is at 7/60 s, about 0.117 s, and the wait ends at about
    // 0.133 s.
    EXPECT_EQ(w.log.size(), 2u);
    t.frames(1);
    EXPECT_EQ(w.log[2], "after 0.1 s at frame 8");
    EXPECT_EQ(w.log[3], "end of frame 8");

    GameObject& o2 = GameObject::create("W2");
    auto& w2 = o2.addComponent<Waiter>();
    t.frames(1);
    // The routine is still at its first wait here. Left running, it would go on to the 0.1 s wait
    // in the next frame and still be counted. The first routine has finished, so a count of zero
    // means this one was dropped with its component.
    GameObject::destroy(o2);
    t.frames(1);
    EXPECT_EQ(t.engine().scene().routineCount(), 0u);
    (void)w2;
}

namespace {

// Counts the fixed steps that see the press of button 0, which can differ from the number of
// frames that see it.
class TapReader : public Component {
public:
    int downsSeenInFixed = 0;
    void fixedUpdate() override {
        if (Input::getMouseButtonDown(0)) ++downsSeenInFixed;
    }
};

}  // namespace

TEST_F(CoreTest, APressInAFrameWithoutAFixedStepReachesTheNextStepOnce) {
    GameObject& o = GameObject::create("R");
    auto& r = o.addComponent<TapReader>();
    t.frames(2);  // frame 2 had the first fixed step; the accumulator is nearly empty again
    InputInjector::pointerDown({10, 10});
    t.frames(1);  // frame 3 also steps (0.05 s); frame 4 does not
    InputInjector::pointerUp({10, 10});
    t.frames(3);
    // Six frames make five fixed steps, and one of them ran before the press. Of the four after
    // it, exactly one may see the button go down.
    EXPECT_EQ(r.downsSeenInFixed, 1);
}

TEST(Transform, EulerAnglesRoundTripInZxyOrderWithin0To360) {
    GameObject o("o");
    // X stays below 90 degrees, where Y and Z would turn about the same axis and the angles could
    // not be recovered uniquely.
    const glm::vec3 cases[] = {{30, 45, 0}, {0, 270, 10}, {350, 10, 0}, {85, 180, 0}, {0, 0, 0}};
    for (auto e : cases) {
        o.transform().setLocalEulerAngles(e);
        glm::vec3 back = o.transform().localEulerAngles();
        for (int i = 0; i < 3; ++i) {
            // Compares around the circle: 359.9995 read back for 0 gives d = 359.9995, and 360 - d
            // = 0.0005 passes. A plain difference would fail.
            float d = std::fmod(std::abs(back[i] - e[i]), 360.0f);
            EXPECT_LT(std::min(d, 360.0f - d), 1e-3f) << e.x << "," << e.y << "," << e.z;
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
        }
    }
    // A positive X angle tilts forward downwards; a positive Y angle turns it towards +X.
    o.transform().setLocalEulerAngles({90, 0, 0});
    // Forward is +Z without rotation, so a quarter turn about X points it straight down.
    EXPECT_NEAR(o.transform().forward().y, -1.0f, 1e-5f);
    o.transform().setLocalEulerAngles({0, 90, 0});
    EXPECT_NEAR(o.transform().forward().x, 1.0f, 1e-5f);
}

TEST(Transform, LookAtAndReparentingKeepOrMoveTheWorldPlacement) {
    auto parent = GameObject::createDetached("p");
    auto child = GameObject::createDetached("c");
    parent->transform().setLocalPosition({10, 0, 0});
    parent->transform().setLocalScale({2, 2, 2});
    child->transform().setLocalPosition({1, 2, 3});
    // With the parent at x = 10 and scale 2, the local position becomes ((1 - 10) / 2, 2 / 2, 3 /
    // 2) = (-4.5, 1, 1.5).
    child->setParent(parent.get(), true);  // keeps the world placement
    EXPECT_NEAR(glm::distance(child->transform().position(), glm::vec3(1, 2, 3)), 0.0f, 1e-5f);
    // Leaving the parent without keeping the world placement leaves the local position at (-4.5,
    // 1, 1.5). Set under the same parent again, that gives world (1, 2, 3) once more.
    child->setParent(nullptr, false);
    child->setParent(parent.get(), false);  // keeps the local placement
    EXPECT_NEAR(glm::distance(child->transform().position(), glm::vec3(10 + 2 * -4.5f, 2 * 1, 2 * 1.5f)), 0.0f, 1e-3f);

    GameObject cam("cam");
    cam.transform().setPosition({0, 5, -10});
    cam.transform().lookAt({0, 0, 0});
    glm::vec3 f = cam.transform().forward();
    EXPECT_NEAR(glm::distance(f, glm::normalize(glm::vec3(0, -5, 10))), 0.0f, 1e-5f);
    // The view direction alone would also allow a camera that hangs upside down.
    EXPECT_GT(cam.transform().up().y, 0.0f);
}

// A part tree 100,000 levels deep (a chain, one Probe at every 10,000th level): built, copied
// into the running scene, placed, found, woken and destroyed without running out of stack,
// and without walking the chain again for every level (that took 21 s).
TEST_F(CoreTest, AHundredThousandLevelsDeepTreeIsCopiedPlacedAndDestroyed) {
    constexpr int kLevels = 100000;
    t.writeScene("S", R"({"objects": [{"name": "Holder"}]})");
    t.engine().loadScene("S");
    t.frames(1);

    auto model = GameObject::createDetached("Level0");
    GameObject* at = model.get();
    for (int i = 1; i < kLevels; ++i) {
        auto next = GameObject::createDetached("Level" + std::to_string(i));
        next->transform().setLocalPosition(glm::vec3(0.001f, 0.0f, 0.0f));
        // The loop starts at 1, so the Probes sit at levels 10000, 20000 and so on to 90000: nine
        // of them, which is the kLevels / 10000 - 1 expected below.
        if (i % 10000 == 0) next->addComponent<Probe>().label = std::to_string(i);
        // The parent keeps the child alive from here on; "next" itself ends with this pass of the
        // loop, while "at" goes on pointing to the object.
        next->setParent(at, false);
        at = next.get();
    }
    const std::string path = at->path();
    EXPECT_EQ(path.rfind("Level0/Level1/Level2/", 0), 0u);
    // 22 is the length of the two last path parts with their slashes, 11 characters each.
    EXPECT_EQ(path.substr(path.size() - 22), "/Level99998/Level99999");

    GameObject& placed = GameObject::instantiate(*model, GameObject::find("Holder"), false);
    // Goes down in a loop, since a recursive helper would need 100,000 nested calls in the test
    // itself.
    GameObject* deepest = &placed;
    while (deepest->childCount() > 0) deepest = &deepest->child(0);
    EXPECT_EQ(deepest->name(), "Level" + std::to_string(kLevels - 1));
    // Every level steps 1 mm along x.
    EXPECT_NEAR(deepest->transform().position().x, 0.001f * (kLevels - 1), 0.05f);
    EXPECT_EQ(deepest->transform().lossyScale(), glm::vec3(1.0f));
    t.frames(1);
    // The detached original has nine Probes too. Nine starts in total mean that those outside the
    // scene are not run.
    EXPECT_EQ(only("start").size(), static_cast<std::size_t>(kLevels / 10000 - 1));
    // The original has a level of this name as well; the look-up must return the one in the
    // running scene.
    EXPECT_EQ(GameObject::find("Level99999"), deepest);

    // Moving the whole chain keeps every level's world placement up to date.
    placed.transform().setLocalPosition(glm::vec3(0.0f, 0.0f, 5.0f));
    // Read at the far end without running a frame, so the move of the top object must reach the
    // deepest level by the time its position is asked for.
    EXPECT_NEAR(deepest->transform().position().z, 5.0f, 1e-3f);

    trace.clear();
    GameObject::destroy(placed);
    t.frames(1);
    // The model still holds its own Level0 at this point, but it is not part of the scene and so
    // is not found.
    EXPECT_EQ(GameObject::find("Level0"), nullptr);
    // Children first: the deepest probe goes first.
    ASSERT_EQ(only("destroy").size(), static_cast<std::size_t>(kLevels / 10000 - 1));
    EXPECT_EQ(only("destroy").front(), "destroy 90000");
    model.reset();  // the detached original goes too, one level at a time
}
