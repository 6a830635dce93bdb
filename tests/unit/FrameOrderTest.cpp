#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/EngineModule.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/input/Input.h"
#include "engine/input/InputInjector.h"
#include "tests/support/TestEngine.h"

using namespace engine;
using testing_support::LogCapture;
using testing_support::TestEngine;

namespace {

std::vector<std::string> trace;

const char* guiName(GuiEventType type) {
    switch (type) {
        case GuiEventType::Layout:
            return "layout";
        case GuiEventType::Repaint:
            return "repaint";
        case GuiEventType::MouseDown:
            return "mouse down";
        default:
            return "other";
    }
}

// Sees every hook of a frame, and keeps a routine of each kind running.
class Tracer : public Component {
public:
    std::string label = "t";
    void awake() override { trace.push_back("awake " + label); }
    void start() override {
        trace.push_back("start " + label);
        startRoutine(everyFrame());
        startRoutine(everyEndOfFrame());
    }
    void fixedUpdate() override { trace.push_back("fixed " + label); }
    void update() override { trace.push_back("update " + label); }
    void onGUI() override { trace.push_back(std::string("gui ") + guiName(Input::currentEvent().type)); }
    void onDestroy() override { trace.push_back("destroy " + label); }

private:
    Routine everyFrame() {
        for (;;) {
            co_await WaitFrame{};
            trace.push_back("routine " + label);
        }
    }
    Routine everyEndOfFrame() {
        for (;;) {
            co_await WaitEndOfFrame{};
            trace.push_back("end-of-frame routine " + label);
        }
    }
};

// A plain component that only reports its end.
class Mortal : public Component {
public:
    std::string label;
    void onDestroy() override { trace.push_back("destroy " + label); }
};

class TracingModule : public EngineModule {
public:
    void sceneLoaded() override { trace.push_back("module scene loaded"); }
    void beforeUpdates() override { trace.push_back("module before updates"); }
    void draw() override { trace.push_back("module draw"); }
    void endFrame() override { trace.push_back("module end of frame"); }
};

class FrameOrder : public ::testing::Test {
protected:
    void SetUp() override {
        trace.clear();
        ComponentRegistry::define<Tracer>("Tracer").field("label", &Tracer::label);
        ComponentRegistry::define<Mortal>("Mortal").field("label", &Mortal::label);
    }
    std::vector<std::string> frame() {
        trace.clear();
        t.frames(1);
        return trace;
    }
    std::unique_ptr<TestEngine> owned = std::make_unique<TestEngine>();
    TestEngine& t = *owned;
};

using Lines = std::vector<std::string>;

}  // namespace

// The order written beside the frame loop (Engine.h), seen from inside: one frame that loads a
// scene, then one with a fixed step, an input event and a destroy. The headless platform does not
// render, so the draw step is left out.
TEST_F(FrameOrder, OneFrameRunsItsStepsInTheDocumentedOrder) {
    TracingModule module;  // by hand: the tracer is the module under test, not one of the engine's
    t.engine().addModule(module);
    t.writeScene("S", R"({"objects": [{"name": "T", "components": [{"type": "Tracer"}]},
                                       {"name": "Doomed", "components": [{"type": "Mortal", "label": "doomed"}]}]})");
    t.engine().loadScene("S");

    EXPECT_EQ(frame(), (Lines{"awake t", "module scene loaded", "start t", "module before updates", "update t",
                              "gui layout", "gui repaint", "end-of-frame routine t", "module end of frame"}));

    InputInjector::pointerDown({5, 5});
    GameObject::destroy(*GameObject::find("Doomed"));
    EXPECT_EQ(frame(),
              (Lines{"fixed t", "module before updates", "update t", "routine t", "gui layout", "gui mouse down",
                     "gui repaint", "end-of-frame routine t", "destroy doomed", "module end of frame"}));
    t.engine().removeModule(module);
}

// Ending the engine destroys everything once more, the objects kept across scene changes too,
// each with its teardown hook.
TEST_F(FrameOrder, ShutdownDestroysTheSurvivorsToo) {
    t.writeScene("S", R"({"objects": [{"name": "Kept", "components": [{"type": "Mortal", "label": "kept"}]},
                                       {"name": "Local", "components": [{"type": "Mortal", "label": "local"}]}]})");
    t.engine().loadScene("S");
    t.frames(1);
    GameObject::find("Kept")->setSurvivesSceneChange(true);
    trace.clear();
    owned.reset();
    std::sort(trace.begin(), trace.end());
    EXPECT_EQ(trace, (Lines{"destroy kept", "destroy local"}));
}

// A scene file that does not load leaves the running scene as it was, and says why.
TEST_F(FrameOrder, ASceneThatFailsToLoadKeepsTheCurrentScene) {
    t.writeScene("Good", R"({"objects": [{"name": "Here", "components": [{"type": "Mortal", "label": "here"}]}]})");
    t.writeScene("Broken", R"({"objects": [{"name": "X", "components": [{"type": "NoSuchType"}]}]})");
    t.engine().loadScene("Good");
    t.frames(1);
    LogCapture log;
    trace.clear();
    t.engine().loadScene("Broken");
    t.frames(2);
    EXPECT_EQ(t.engine().activeSceneName(), "Good");
    EXPECT_NE(GameObject::find("Here"), nullptr);
    EXPECT_TRUE(trace.empty()) << "nothing of the running scene was destroyed";
    EXPECT_TRUE(log.contains("unknown component type \"NoSuchType\""));
    EXPECT_TRUE(log.contains("Scene Broken was not loaded."));
    EXPECT_FALSE(t.engine().pendingScene().has_value()) << "the failed load is not retried every frame";
}

// removeComponent, like destroy, takes effect at the end of the frame: the component runs the
// rest of that frame and is gone, torn down, before the next; its object stays.
TEST_F(FrameOrder, RemoveComponentIsDeferredToTheEndOfTheFrame) {
    GameObject& o = GameObject::create("O");
    o.addComponent<Tracer>();
    t.frames(1);
    o.removeComponent(*o.getComponent<Tracer>());
    EXPECT_NE(o.getComponent<Tracer>(), nullptr) << "still there right after the call";
    EXPECT_EQ(frame(), (Lines{"fixed t", "update t", "routine t", "gui layout", "gui repaint", "end-of-frame routine t",
                              "destroy t"}));
    EXPECT_EQ(o.getComponent<Tracer>(), nullptr);
    EXPECT_EQ(GameObject::find("O"), &o);
    EXPECT_TRUE(frame().empty()) << "no hook of the removed component runs any more";
}
