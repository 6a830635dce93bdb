/*
 * Drives the rotate, zoom and move components with injected mouse, touch and wheel input and
 * compares the model, the camera or the log with worked numbers. The settings text has pieces
 * divided by dashes: the first sets rotation, the second zoom, the third swipe. Each fixture's
 * start() stores or deletes that text, builds the scene and runs one frame, so the component has
 * its settings before a gesture begins. Gestures are spread over frames, with one run after the
 * press, after each move and after the release. Tests that call start() repeatedly destroy the
 * earlier objects first, because objects are looked up by name.
 */
#include <optional>

#include "app/camera/MoveCamera.h"
#include "app/camera/RotateAxis.h"
#include "app/camera/Zoom.h"
#include "engine/core/ComponentRegistry.h"
#include "tests/camera/CameraTestBase.h"

using engine::GameObject;
using engine::InputInjector;

namespace {

// 0.02 x 616 = 12.32 degrees. The 0.02 repeats the base fixture's kStep, so the two must change
// together or turns() counts wrongly.
constexpr float kTurnDegrees = 0.02f * 616.0f;  // one turn: frame time x speed

}  // namespace

class GestureTest : public CameraTest {
protected:
    // No payload means no settings file, which differs from a file with unreadable text. A failed
    // assertion leaves only this helper, and the calling test goes on.
    void settings(const std::optional<std::string>& payload) {
        if (payload)
            writeGestureSettings(*payload);
        else
            ASSERT_TRUE(SaveData::SD->delete_("settingsConfiguration.txt"));
    }

    // A mouse drag with the primary or secondary button through the given points, one frame each.
    void drag(int button, const std::vector<glm::vec2>& points) {
        // The list must not be empty, since its first and last points are read unconditionally.
        // The press gets a frame of its own so that the component sees a starting point before the
        // first move.
        InputInjector::pointerDown(points.front(), button);
        frames();
        for (std::size_t i = 1; i < points.size(); ++i) {
            InputInjector::pointerMove(points[i]);
            frames();
        }
        // The release happens at the last point already reached, so it adds no movement that could
        // count as a further turn or step.
        InputInjector::pointerUp(points.back(), button);
        frames();
    }
};

// ---- RotateAxis ----

class RotateAxisTest : public GestureTest {
protected:
    // The settings are stored before the component exists, and the frame at the end lets it start
    // with them. The returned reference and `model` hold until the test destroys the objects.
    RotateAxis& start(const std::optional<std::string>& payload) {
        settings(payload);
        model = &makeModel({{0, 0, 0}});
        RotateAxis& r = makeCamera().addComponent<RotateAxis>();
        frames();
        return r;
    }
    // Counts turns from the size of the rotation alone: 24.64 degrees / 12.32 = 2. It says nothing
    // about direction, and turns about different axes or back again would not add up.
    int turns() const { return static_cast<int>(std::lround(angleDegrees(model->transform().rotation()) / kTurnDegrees)); }
    GameObject* model = nullptr;
};

TEST_F(RotateAxisTest, TheRotationSettingSetsTheDragThreshold) {
    struct Case {
        std::optional<std::string> payload;
        int base;        // rotationSpeed
        float justNot;   // a drag of this many pixels does not turn; one more pixel does
    };
    // The base is 100 minus the rounded rotation piece, and a turn needs more than base + 10
    // pixels. For "80.5-80-80" the piece rounds to 81, the base is 19, 29 pixels do nothing and 30
    // turn once. Text that is no number counts as 0 and gives 100.
    const Case cases[] = {
        {"50-80-80", 50, 60},
        {"0-80-80", 100, 110},   // the slowest setting: the largest threshold
        {"100-80-80", 0, 10},    // only the added 10 pixels remain
        {std::nullopt, 50, 60},  // no file
        {"80.5-80-80", 19, 29},  // a fraction is rounded (81), not read as 0 (the highest speed)
        {"79.4-80-80", 21, 31},
        {"abc", 100, 110},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload.value_or("(no file)"));
        RotateAxis& r = start(c.payload);
        EXPECT_EQ(r.rotationSpeed, c.base);
        const glm::vec2 from(300, 500);
        drag(0, {from, from + glm::vec2(c.justNot, 0)});
        EXPECT_EQ(turns(), 0);
        drag(0, {from, from + glm::vec2(c.justNot + 1, 0)});
        EXPECT_EQ(turns(), 1);
        GameObject::destroy(*model);
        GameObject::destroy(*GameObject::find("Main Camera"));
        // The frame lets the destruction finish before the next case makes objects with the same
        // names.
        frames();
    }
}

TEST_F(RotateAxisTest, EachFurtherTurnNeedsAnotherDragBeyondTheThreshold) {
    start("50-80-80");
    const glm::vec2 from(300, 500);
    // 61 turns once; 60 more from there does nothing; one pixel more turns again.
    drag(0, {from, from + glm::vec2(61, 0), from + glm::vec2(121, 0), from + glm::vec2(122, 0)});
    // After a turn the distance is measured from the point where it happened. Measured from the
    // first press instead, 61, 121 and 122 would all exceed 60 and give three turns.
    EXPECT_EQ(turns(), 2);
}

TEST_F(RotateAxisTest, TheDragDirectionPicksTheWorldAxis) {
    struct Case {
        glm::vec2 drag;
        glm::vec3 axis;
    };
    const Case cases[] = {
        {{70, 0}, {0, -1, 0}},  {{-70, 0}, {0, 1, 0}},  {{0, 70}, {1, 0, 0}}, {{0, -70}, {-1, 0, 0}},
        {{70, 70}, {1, 0, 0}},  // equal distances count as vertical
        {{-70, -70}, {-1, 0, 0}},
        {{70, 69}, {0, -1, 0}},
    };
    start("50-80-80");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.drag.x << "," << c.drag.y);
        // Back to no rotation, so that each case shows its own turn and not the sum of those
        // before.
        model->transform().setRotation(glm::quat(1, 0, 0, 0));
        const glm::vec2 from(500, 500);
        drag(0, {from, from + c.drag});
        // The comparison also catches a turn the wrong way: that would be 24.64 degrees off, a dot
        // product of about 0.977, far outside the tolerance of 0.0001.
        EXPECT_TRUE(sameRotation(model->transform().rotation(), glm::angleAxis(glm::radians(kTurnDegrees), c.axis)));
        expectNear(model->transform().position(), {0, 0, 0});
    }
}

TEST_F(RotateAxisTest, TwoFingersNeverTurnTheModel) {
    // Setting 100 gives the smallest threshold, 10 pixels. Both fingers move 200, so a single
    // pointer going that far would turn the model.
    start("100-80-80");
    InputInjector::touchBegin(0, {300, 500});
    InputInjector::touchBegin(1, {600, 500});
    frames();
    InputInjector::touchMove(0, {500, 500});
    InputInjector::touchMove(1, {800, 500});
    frames();
    EXPECT_EQ(turns(), 0);
}

TEST_F(RotateAxisTest, SetTargetPointsTheCameraAndLeavesTheTargetsRotation) {
    RotateAxis& r = start("50-80-80");
    GameObject& other = makeModel({{0, 0, 0}});
    // Without this there would be two objects tagged "machine", as makeModel tags each root it
    // builds.
    other.setTag("Untagged");
    other.transform().setPosition({100, 0, -100});
    other.transform().setEulerAngles({10, 20, 30});
    const glm::quat before = other.transform().rotation();
    // The second call repeats the first with the same target and must change nothing.
    for (int call = 0; call < 2; ++call) {
        r.setTarget(&other);
        EXPECT_EQ(r.getTarget(), &other);
        // The camera stands at (0, 0, -100) and the target at (100, 0, -100), so the view
        // direction is +x.
        expectNear(GameObject::find("Main Camera")->transform().forward(), {1, 0, 0});
        EXPECT_TRUE(sameRotation(other.transform().rotation(), before));
    }
    r.setEnabled(false);  // as the orbit camera leaves it
    GameObject& again = makeModel({{0, 0, 0}});
    again.transform().setPosition({0, 100, -100});
    // A disabled component must still aim the camera. This target is straight above it, so the
    // view runs parallel to the world's up axis, the edge case of a look-at rotation.
    r.setTarget(&again);
    expectNear(GameObject::find("Main Camera")->transform().forward(), {0, 1, 0});
}

// ---- Zoom ----

class ZoomTest : public GestureTest {
protected:
    Zoom& start(const std::optional<std::string>& payload, float fov = 60.0f, bool orthographic = false) {
        settings(payload);
        GameObject& cam = makeCamera();
        camera = cam.getComponent<engine::Camera>();
        camera->fieldOfView = fov;
        camera->orthographic = orthographic;
        // The lens is set before Zoom is added, because the view at its start is what a reset
        // brings back.
        Zoom& z = cam.addComponent<Zoom>();
        frames();
        return z;
    }
    // Two fingers at distance `before`, then finger 1 moves so that they are `after` apart.
    void pinch(float before, float after) {
        // Finger 0 stays at x = 100 and finger 1 alone moves: pinch(300, 188) takes it from x =
        // 400 to x = 288.
        InputInjector::touchBegin(0, {100, 500});
        InputInjector::touchBegin(1, {100 + before, 500});
        frames();
        InputInjector::touchMove(1, {100 + after, 500});
        frames();
        InputInjector::touchEnd(0, {100, 500});
        InputInjector::touchEnd(1, {100 + after, 500});
        frames();
    }
    engine::Camera* camera = nullptr;
};

TEST_F(ZoomTest, TheZoomSettingSetsTheSpeedFactorAndIsLogged) {
    struct Case {
        std::optional<std::string> payload;
        float factor;
        std::optional<std::string> line;
    };
    // The factor is the zoom piece x 0.075: 50 gives 3.75 and 80 gives 6. A piece that is no
    // number counts as 0, while a missing piece or file leaves the default of 1.
    const Case cases[] = {
        {std::nullopt, 1.0f, "Format appears to be empty.... []"},
        {"80-50-80", 3.75f, "3.75"},
        {"80-80-80", 6.0f, "6"},
        {"80-x-80", 0.0f, "0"},
        {"80", 1.0f, std::nullopt},  // no zoom piece: keeps its default
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload.value_or("(no file)"));
        const std::size_t lines = log.lines().size();
        Zoom& z = start(c.payload);
        EXPECT_NEAR(z.speedFactor, c.factor, 1e-5f);
        if (c.line) {
            // The log is kept across the cases, so it must have grown before its last line can be
            // taken as this start's.
            ASSERT_GT(log.lines().size(), lines);
            EXPECT_EQ(log.lines().back(), *c.line);
        }
        GameObject::destroy(*GameObject::find("Main Camera"));
        frames();
    }
}

// The orbit camera zooms by distance alone: pinching and the wheel leave the lens as it is,
// also while the model is still loading (before the orbit camera switches this component off).
TEST_F(ZoomTest, PinchAndWheelLeaveTheFieldOfViewAndTheOrthographicSize) {
    start("80-50-80", 60.0f);
    pinch(300.0f, 188.0f);
    // Covers the opposite direction with a very large spread, as the two scrolls below cover both
    // wheel directions.
    pinch(188.0f, 5000.0f);
    InputInjector::scroll(-3.0f);
    frames();
    InputInjector::scroll(2.0f);
    frames();
    EXPECT_FLOAT_EQ(camera->fieldOfView, 60.0f);
    // The first camera must be gone before start() makes another "Main Camera". From then on
    // `camera` points to the orthographic one.
    GameObject::destroy(*GameObject::find("Main Camera"));
    frames();

    start(std::nullopt, 60.0f, true);
    camera->orthographicSize = 5.0f;
    pinch(300, 200);
    EXPECT_FLOAT_EQ(camera->orthographicSize, 5.0f);
}

TEST_F(ZoomTest, ResetRestoresTheStartViewEvenWhileSwitchedOff) {
    Zoom& z = start(std::nullopt, 45.0f);
    engine::Transform& t = camera->transform();
    const glm::vec3 pos = t.position();
    const glm::quat rot = t.rotation();
    t.setPosition({5, 6, 7});
    t.setEulerAngles({10, 20, 0});
    camera->fieldOfView = 90.0f;
    z.setEnabled(false);
    InputInjector::scroll(1.0f);
    frames();
    EXPECT_FLOAT_EQ(camera->fieldOfView, 90.0f);  // switched off: the wheel does nothing
    // The method is called by its registered name, so this string must match the registration. The
    // component is still disabled here, and the reset has to work all the same.
    ASSERT_TRUE(engine::ComponentRegistry::call(z, "resetCameraPosition", {}));  // as the scene's button does
    expectNear(t.position(), pos);
    EXPECT_TRUE(sameRotation(t.rotation(), rot));
    EXPECT_FLOAT_EQ(camera->fieldOfView, 45.0f);
}

// ---- MoveCamera ----

class MoveCameraTest : public GestureTest {
protected:
    MoveCamera& start(const std::optional<std::string>& payload, bool withModel = true) {
        settings(payload);
        // The model comes before the component's first frame, since without a model the component
        // skips its settings and keeps its defaults.
        model = withModel ? &makeModel({{0, 0, 0}}) : nullptr;
        makeCamera();  // field of view 60: steps of 12 (fingers) and 20 (secondary button)
        MoveCamera& m = GameObject::create("Swipe").addComponent<MoveCamera>();
        frames();
        return m;
    }
    glm::vec3 modelPosition() const { return model->transform().position(); }
    // Finger 0 moves by `by`, finger 1 by that plus the change in distance. From x = 200 with 449
    // -> 450 and a drag of 100, finger 1 goes from 649 to 750.
    void twoFingerDrag(glm::vec2 from, float distanceBefore, float distanceAfter, glm::vec2 by) {
        InputInjector::touchBegin(0, from);
        InputInjector::touchBegin(1, from + glm::vec2(distanceBefore, 0));
        frames();
        InputInjector::touchMove(0, from + by);
        InputInjector::touchMove(1, from + by + glm::vec2(distanceAfter, 0));
        frames();
        InputInjector::touchEnd(1, from + by + glm::vec2(distanceAfter, 0));
        InputInjector::touchEnd(0, from + by);
        frames();
    }
    void reset() {
        // Names that are not found are passed over, so this also works when no model was made.
        for (const char* name : {"Main Camera", "Swipe", "machine"})
            if (GameObject* o = GameObject::find(name)) GameObject::destroy(*o);
        frames();
    }
    GameObject* model = nullptr;
};

TEST_F(MoveCameraTest, TheSwipeSettingSetsTheThresholdOfTheSecondaryButtonDrag) {
    struct Case {
        std::optional<std::string> payload;
        int swipeSpeed;
        float justNot;  // this many pixels do not move the model; one more does
        bool logged;
    };
    // The threshold is 100 minus the rounded swipe piece: "80-80-80.5" rounds to 81 and leaves 19,
    // so 19 pixels do nothing and 20 move the model. Without a file or a swipe piece it stays at
    // 80.
    const Case cases[] = {
        {"80-80-50", 50, 50, true},
        {"80-80-0", 100, 100, true},
        {"80-80-100", 0, 0, true},  // no margin for the secondary button: any movement
        {std::nullopt, 80, 80, false},
        {"80-80-80.5", 19, 19, true},  // a fraction is rounded (81), not read as 0
        {"80-80", 80, 80, false},        // no swipe piece: keeps its default
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload.value_or("(no file)"));
        const std::size_t before = log.count("SwipeSpeed: ");
        MoveCamera& m = start(c.payload);
        EXPECT_EQ(m.swipeSpeed, c.swipeSpeed);
        // The exact value could have been logged by an earlier case, so the number of such lines
        // must have grown as well.
        EXPECT_EQ(log.count("SwipeSpeed: " + std::to_string(c.swipeSpeed)) > 0 && log.count("SwipeSpeed: ") > before, c.logged);
        const glm::vec2 from(500, 500);
        // With a threshold of 0 there is no shorter drag to try, and the single pixel below must
        // already move the model.
        if (c.justNot > 0) {
            drag(1, {from, from + glm::vec2(c.justNot, 0)});
            expectNear(modelPosition(), {0, 0, 0});
        }
        drag(1, {from, from + glm::vec2(c.justNot + 1, 0)});
        // One step is a third of the field of view, 60 / 3 = 20, however far the drag went beyond
        // the threshold.
        expectNear(modelPosition(), {20, 0, 0});
        reset();
    }
}

TEST_F(MoveCameraTest, TheDragDirectionPicksTheStep) {
    struct Case {
        glm::vec2 drag;
        glm::vec3 step;
    };
    const Case cases[] = {
        {{150, 0}, {20, 0, 0}},   {{-150, 0}, {-20, 0, 0}}, {{0, 150}, {0, 20, 0}},
        {{0, -150}, {0, -20, 0}}, {{150, 150}, {0, 20, 0}},  // equal distances count as vertical
        {{150, -150}, {0, -20, 0}},
    };
    // Without a file the threshold is 80, so 150 pixels pass it once and give a single step.
    start(std::nullopt);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.drag.x << "," << c.drag.y);
        model->transform().setPosition({0, 0, 0});
        drag(1, {{500, 500}, glm::vec2(500, 500) + c.drag});
        expectNear(modelPosition(), c.step);
    }
}

TEST_F(MoveCameraTest, TwoCloseFingersMoveByAFifthOfTheFieldOfView) {
    struct Case {
        float before, after;  // finger distances
        float by;             // drag to the right
        float moved;
    };
    // The setting of 50 gives a threshold of 50 + 20 = 70 for fingers, and a step is 60 / 5 = 12.
    // The fingers must be less than 450 apart both before and after the move; reaching 450 at
    // either end stops it.
    const Case cases[] = {
        {449, 449, 100, 12},
        {450, 450, 100, 0},  // fingers this far apart are a pinch
        {449, 450, 100, 0},
        {450, 449, 100, 0},
        {300, 300, 70, 0},   // threshold 50 + 20
        {300, 300, 71, 12},
    };
    start("80-80-50");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " -> " << c.after << " by " << c.by);
        model->transform().setPosition({0, 0, 0});
        twoFingerDrag({200, 500}, c.before, c.after, {c.by, 0});
        expectNear(modelPosition(), {c.moved, 0, 0});
    }
}

TEST_F(MoveCameraTest, ASecondFingerLandingLaterDoesNotMakeTheModelJump) {
    start("80-80-50");
    InputInjector::touchBegin(0, {900, 900});
    frames();
    InputInjector::touchBegin(1, {1000, 900});
    frames(2);
    // Landing the second finger must only set the drag's starting point. Measured from the
    // screen's origin, 900 pixels would be far beyond the threshold of 70 and the model would move
    // here.
    expectNear(modelPosition(), {0, 0, 0});
    InputInjector::touchMove(0, {975, 900});
    InputInjector::touchMove(1, {1075, 900});
    frames();
    // Both fingers moved 75 pixels, more than 70, which gives one step of 12.
    expectNear(modelPosition(), {12, 0, 0});
}

TEST_F(MoveCameraTest, WithoutAModelTheSettingsAreSkippedAndNothingMoves) {
    MoveCamera& m = start("80-80-0", false);
    // Had the settings been read, the swipe piece 0 would have given 100. The default of 80 and
    // the missing log line show that they were not.
    EXPECT_EQ(m.swipeSpeed, 80);
    EXPECT_EQ(log.count("SwipeSpeed: "), 0u);
    // 200 pixels is well beyond the threshold of 80, so the component does reach the point where
    // it would move a model.
    drag(1, {{500, 500}, {700, 500}});  // nothing to move, nothing fails
    EXPECT_EQ(log.count("failed"), 0u);
}
