#include "app/camera/CameraMovement.h"

#include <cmath>

#include "app/camera/RotateAxis.h"
#include "app/camera/Zoom.h"
#include "tests/camera/CameraTestBase.h"

using engine::GameObject;
using engine::Input;
using engine::InputInjector;

namespace {

// The defaults with a setting of 0.5 (factor 1.05) and a 0.02 s step.
constexpr float kPanUnitsPerPixel = 0.02f * 5.0f * 1.05f;  // 0.105
constexpr float kFactor = 1.05f;
constexpr float kNotch = 1.0f - 0.1f * kFactor;  // what one wheel notch leaves of the distance

}  // namespace

class OrbitTest : public CameraTest {
protected:
    explicit OrbitTest(engine::PlatformFamily family = engine::PlatformFamily::Desktop, float fixedStep = kStep)
        : CameraTest(family, fixedStep) {}

    // The viewer's camera once a model is placed: the gesture controls, then the orbit camera.
    CameraMovement& startOrbit(bool touchDevice = false) {
        // Set before the components exist, so that they see the right kind of device from their
        // first frame.
        Input::setTouchDevice(touchDevice);
        GameObject& cam = makeCamera();
        cam.addComponent<Zoom>();
        cam.addComponent<RotateAxis>();
        CameraMovement& orbit = cam.addComponent<CameraMovement>();
        // Runs before the first frame, so changed values are in place when the camera starts
        // working.
        configure(orbit);
        frames(2);
        return orbit;
    }
    // Hook for derived fixtures to change the camera's public values. The base keeps the defaults.
    virtual void configure(CameraMovement&) {}

    GameObject& camera() { return *GameObject::find("Main Camera"); }
    GameObject& pivot() { return *GameObject::find("CameraPoint"); }
    float cameraZ() { return camera().transform().localPosition().z; }
    float distance() { return -cameraZ(); }
    void setDistance(float d) { camera().transform().setLocalPosition({0, 0, -d}); }
    // Degrees of orbit per pixel of drag with the default setting: a full turn across the width.
    static float degreesPerPixel() { return 360.0f / engine::Camera::screenSize().x * kFactor; }
    static glm::quat threeQuarter() { return engine::Transform::fromEuler({30, 35, 0}); }

    // The model's box as the camera shows it: its screen extent over the view's shorter side, and
    // how far its centre lies from the screen's, as a share of the shorter side.
    struct OnScreen {
        float share = 0.0f;
        float offCentre = 0.0f;
    };
    OnScreen onScreen(const GameObject& model) {
        const auto* cam = camera().getComponent<engine::Camera>();
        const glm::vec2 screen = engine::Camera::screenSize();
        glm::vec2 lo(1e9f), hi(-1e9f);
        for (const auto* r : model.getComponentsInChildren<engine::MeshRenderer>()) {
            const engine::Bounds box = r->bounds();
            for (int i = 0; i < 8; ++i) {
                const glm::vec3 c((i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y, (i & 4) ? box.max.z : box.min.z);
                const glm::vec3 p = cam->worldToScreenPoint(c);
                lo = glm::min(lo, glm::vec2(p));
                hi = glm::max(hi, glm::vec2(p));
            }
        }
        const float shorter = std::min(screen.x, screen.y);
        const glm::vec2 size = hi - lo;
        return {std::max(size.x, size.y) / shorter, glm::length((lo + hi) * 0.5f - screen * 0.5f) / shorter};
    }
    std::vector<GameObject*> shadows() {
        std::vector<GameObject*> out;
        for (const auto& r : eng.scene().roots())
            if (r->name() == "ShadowSpot" && !r->destroyPending()) out.push_back(r.get());
        return out;
    }

    // Finger 0 and finger 1 go down in turn, as on a phone.
    void twoFingers(glm::vec2 a, glm::vec2 b) {
        // The frame between the touches lets the camera see one finger before it sees two.
        InputInjector::touchBegin(0, a);
        frames();
        InputInjector::touchBegin(1, b);
        frames();
    }
};

TEST_F(OrbitTest, SetUpHangsTheCameraOnAPivotAtTheModelCentreAndLaysTheShadow) {
    makeModel({{-10, 0, 0}, {10, 0, 4}});
    CameraMovement& orbit = startOrbit();

    GameObject& cam = camera();
    ASSERT_NE(GameObject::find("CameraPoint"), nullptr);
    EXPECT_EQ(cam.parent(), &pivot());
    EXPECT_EQ(pivot().parent(), nullptr);
    expectNear(pivot().transform().position(), {0, 0, 2});
    // The first model from the three-quarter view, filling about 80% of the shorter side, centred.
    EXPECT_TRUE(sameRotation(pivot().transform().rotation(), threeQuarter()));
    expectNear(cam.transform().localPosition(), {0, 0, -distance()});
    expectNear(cam.transform().forward(), pivot().transform().forward());  // turned toward the pivot
    // Perspective makes the near side the wider: the farthest corner out stands at 80%.
    const OnScreen shown = onScreen(*GameObject::findWithTag("machine"));
    EXPECT_NEAR(shown.share, 0.75f, 0.07f);
    EXPECT_LT(shown.offCentre, 0.1f);
    GameObject* marker = pivot().findChild("CenterPoint");
    ASSERT_NE(marker, nullptr);
    expectNear(marker->transform().localPosition(), {0, 0, 0});

    // The gesture controls would fight over the same input.
    EXPECT_FALSE(cam.getComponent<RotateAxis>()->enabled());
    EXPECT_FALSE(cam.getComponent<Zoom>()->enabled());
    EXPECT_TRUE(orbit.enabled());

    // Missing settings are written as 0.5.
    for (const char* key : {"zoomSlider", "rotationSlider", "swipeSlider"})
        EXPECT_FLOAT_EQ(platform.settings().getFloat(key, -1.0f), 0.5f) << key;

    auto laid = shadows();
    ASSERT_EQ(laid.size(), 1u);
    expectNear(laid[0]->transform().position(), {0, -15, 2});
    // Stretched over the model's footprint: cubes from x -10.5 to 10.5.
    EXPECT_NEAR(laid[0]->transform().localScale().x, 21.0f, 1e-3f);
    EXPECT_NEAR(laid[0]->transform().localScale().z, 21.0f, 1e-3f);
    EXPECT_FALSE(laid[0]->getComponentsInChildren<engine::MeshRenderer>().empty());
    EXPECT_EQ(log.count("[Resources]") + log.count("[Material]"), 0u) << "the templates load cleanly";
}

TEST_F(OrbitTest, ShadowLiesBelowTheLowestChildButNeverAboveMinusTheOffset) {
    struct Case {
        std::vector<glm::vec3> children;
        float shadowY;
    };
    // The shadow's y is the smaller of 0 and the lowest child origin, less 15. A child at -7 gives
    // -22, while children at 5 and 20 count as 0 and give -15.
    const Case cases[] = {
        {{{0, 5, 0}, {0, 20, 0}}, -15.0f},   // all above 0: the lowest point counts as 0
        {{{0, -7, 0}, {0, 3, 0}}, -22.0f},
        {{{0, 0, 0}}, -15.0f},
    };
    for (const auto& c : cases) {
        GameObject& model = makeModel(c.children);
        // Only the first case builds the camera. The later ones give the same camera a new model,
        // so the shadow has to be laid again.
        if (!GameObject::find("Main Camera")) startOrbit();
        frames();
        auto laid = shadows();
        ASSERT_EQ(laid.size(), 1u);
        EXPECT_NEAR(laid[0]->transform().position().y, c.shadowY, 1e-4f);
        GameObject::destroy(model);
        // Lets the old model go before the next case creates one with the same tag.
        frames();
    }
}

TEST_F(OrbitTest, WaitsForAModelThenFramesEachReplacementFromTheUsersDirection) {
    CameraMovement& orbit = startOrbit();
    (void)orbit;
    frames(3);  // still downloading: nothing to look at
    expectNear(pivot().transform().position(), {0, 0, 0});
    EXPECT_TRUE(shadows().empty());

    GameObject& first = makeModel({{-10, 0, 0}, {10, 0, 0}});
    frames();
    expectNear(pivot().transform().position(), {0, 0, 0});
    ASSERT_EQ(shadows().size(), 1u);

    // The user zooms and turns before the viewer replaces the model (undo, isolate).
    InputInjector::scroll(1.0f);
    frames();
    pivot().transform().setEulerAngles({20, 30, 0});
    const glm::quat angles = pivot().transform().rotation();

    GameObject::destroy(first);
    GameObject& second = makeModel({{100, 20, 0}, {100, 40, 10}});
    frames();
    expectNear(pivot().transform().position(), {100, 30, 5});
    auto laid = shadows();
    ASSERT_EQ(laid.size(), 1u);
    expectNear(laid[0]->transform().position(), {100, -15, 5});
    // The user's direction stays; the distance is the new model's framing.
    EXPECT_TRUE(sameRotation(pivot().transform().rotation(), angles));
    const OnScreen shown = onScreen(second);
    EXPECT_NEAR(shown.share, 0.75f, 0.07f);
    EXPECT_LT(shown.offCentre, 0.1f);

    // A long bar seen end-on from the user's direction: the three-quarter view instead.
    pivot().transform().setEulerAngles({0, 90, 0});
    GameObject::destroy(second);
    GameObject& bar = makeModel({{-10, 0, 0}, {-5, 0, 0}, {0, 0, 0}, {5, 0, 0}, {10, 0, 0}});
    frames();
    EXPECT_TRUE(sameRotation(pivot().transform().rotation(), threeQuarter()));
    EXPECT_GT(onScreen(bar).share, 0.6f);
}

TEST_F(OrbitTest, TwoFingersPinchOnlyBeyondThirtyPixelsOfDistanceChange) {
    struct Case {
        float change;  // finger distance change in pixels, from 200 apart
        float ratio;   // what the distance is multiplied by
    };
    const Case cases[] = {
        {30.0f, 1.0f},  // still a pan
        {-30.0f, 1.0f},
        {31.0f, std::pow(230.0f / 231.0f, kFactor)},  // the share beyond the threshold
        {100.0f, std::pow(230.0f / 300.0f, kFactor)},  // spreading comes closer
        {-100.0f, std::pow(170.0f / 100.0f, kFactor)},  // closing goes farther
    };
    makeModel({{0, 0, 0}, {4, 0, 0}});
    startOrbit(true);
    const float start = distance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        setDistance(start);
        pivot().transform().setPosition({2, 0, 0});
        twoFingers({400, 500}, {600, 500});
        InputInjector::touchMove(1, {600 + c.change, 500});
        frames();
        EXPECT_NEAR(distance(), start * c.ratio, 1e-3f);
        // Finger 0 stayed put: a pan of nothing.
        expectNear(pivot().transform().position(), {2, 0, 0});
        // Holding the fingers still holds the distance: zoom is measured from the gesture's start.
        frames(2);
        EXPECT_NEAR(distance(), start * c.ratio, 1e-3f);
        InputInjector::touchEnd(1, {600 + c.change, 500});
        InputInjector::touchEnd(0, {400, 500});
        frames(2);
    }
}

TEST_F(OrbitTest, PanMovesThePivotAgainstTheDragInItsOwnFrame) {
    struct Case {
        bool touch;
        glm::vec2 drag;
        glm::vec3 pivot;
    };
    const Case cases[] = {
        {false, {100, 0}, {-100 * kPanUnitsPerPixel, 0, 0}},  // secondary button, desktop
        {false, {0, 100}, {0, -100 * kPanUnitsPerPixel, 0}},
        {true, {100, 0}, {-100 * kPanUnitsPerPixel, 0, 0}},   // two fingers keeping their distance
        {true, {-40, 60}, {40 * kPanUnitsPerPixel, -60 * kPanUnitsPerPixel, 0}},
    };
    makeModel({{0, 0, 0}});
    startOrbit();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.touch << " " << c.drag.x << "," << c.drag.y);
        Input::setTouchDevice(c.touch);
        pivot().transform().setPosition({0, 0, 0});
        pivot().transform().setRotation(glm::quat(1, 0, 0, 0));
        const float z = cameraZ();
        const glm::vec2 from(500, 500);
        if (c.touch) {
            twoFingers(from, from + glm::vec2(200, 0));
            InputInjector::touchMove(0, from + c.drag);
            InputInjector::touchMove(1, from + glm::vec2(200, 0) + c.drag);
            frames();
            InputInjector::touchEnd(1, from + glm::vec2(200, 0) + c.drag);
            InputInjector::touchEnd(0, from + c.drag);
        } else {
            InputInjector::pointerDown(from, 1);
            frames();
            InputInjector::pointerMove(from + c.drag);
            frames();
            InputInjector::pointerUp(from + c.drag, 1);
        }
        frames(2);
        expectNear(pivot().transform().position(), c.pivot);
        EXPECT_NEAR(cameraZ(), z, 1e-4f);
    }
}

// Every wheel notch moves a share of the distance, so it feels the same near and far; the camera
// never enters the model's bounding sphere, and never goes so far that the model is less than a
// tenth of the view.
TEST_F(OrbitTest, WheelNotchesZoomByAShareOfTheDistanceBetweenTheModelsLimits) {
    GameObject& model = makeModel({{-10, 0, 0}, {10, 0, 4}});
    CameraMovement& orbit = startOrbit();
    const float radius = glm::length(glm::vec3(21, 1, 5)) * 0.5f;
    const glm::vec3 centre(0, 0, 2);
    const auto outside = [&] { return glm::distance(camera().transform().position(), centre) > radius; };
    for (float direction : {1.0f, -1.0f}) {
        for (int notch = 0; notch < 30; ++notch) {
            SCOPED_TRACE(testing::Message() << direction << " notch " << notch);
            const float before = distance();
            InputInjector::scroll(direction);
            frames();
            const float expected = before * (direction > 0 ? kNotch : 1.0f / kNotch);
            if (direction > 0 && expected < orbit.nearLimit()) {
                EXPECT_NEAR(distance(), orbit.nearLimit(), 1e-3f);
            } else if (direction < 0 && expected > orbit.farLimit()) {
                EXPECT_NEAR(distance(), orbit.farLimit(), 1e-2f);
            } else {
                EXPECT_NEAR(distance(), expected, 1e-3f * expected);
            }
            EXPECT_TRUE(outside());
        }
    }
    // At the far limit the model still spans a tenth of the shorter side.
    EXPECT_GT(onScreen(model).share, 0.1f);
    // No wheel on a touch device.
    Input::setTouchDevice(true);
    const float d = distance();
    InputInjector::scroll(5.0f);
    frames();
    EXPECT_FLOAT_EQ(distance(), d);
}

// The wheel is read once a frame, not in the physics step: a notch in a frame without a step
// counts, and none counts twice in a frame with two.
class SlowStepOrbitTest : public OrbitTest {
protected:
    SlowStepOrbitTest() : OrbitTest(engine::PlatformFamily::Desktop, 2.5f * kStep) {}
};

TEST_F(SlowStepOrbitTest, EveryNotchCountsOnceWhetherOrNotItsFrameHasAPhysicsStep) {
    makeModel({{-10, 0, 0}, {10, 0, 4}});
    startOrbit();
    frames(3);  // the model is found in a physics step
    const float start = distance();
    for (float notch : {1.0f, 1.0f, 1.0f, -1.0f}) {
        InputInjector::scroll(notch);
        frames();
    }
    EXPECT_NEAR(distance(), start * kNotch * kNotch, 1e-3f);
    // Several notches in one frame.
    InputInjector::scroll(-2.0f);
    frames();
    EXPECT_NEAR(distance(), start, 1e-3f);
}

// A phone build counts as mobile even where the platform does not report a touch device.
class PhoneOrbitTest : public OrbitTest {
protected:
    // The family alone makes this a phone: the test below starts the camera with the touch device
    // flag off.
    PhoneOrbitTest() : OrbitTest(engine::PlatformFamily::Android) {}
};

TEST_F(PhoneOrbitTest, PinchesAndIgnoresTheWheel) {
    makeModel({{0, 0, 0}});
    startOrbit(false);
    const float start = distance();
    InputInjector::scroll(3.0f);
    frames();
    EXPECT_FLOAT_EQ(distance(), start);
    twoFingers({400, 500}, {600, 500});
    InputInjector::touchMove(1, {700, 500});
    frames();
    EXPECT_NEAR(distance(), start * std::pow(230.0f / 300.0f, kFactor), 1e-3f);
}

// Drags below are given in degrees of turn, converted to pixels at the default rate.
using PitchTest = OrbitTest;

TEST_F(PitchTest, OrbitStopsJustShortOfStraightDownAndStraightUp) {
    struct Case {
        float pitch;  // before the drag
        float dy;     // pointer movement up; dragging down tilts the view down (pitch grows)
        float expected;
    };
    const Case cases[] = {
        {80, -7, 85},     // 87 stops at 85
        {280, 20, 275},   // 260 becomes 275
        {80, -15, 95},    // one step past straight down is left as it is
        {275, 30, 245},
        {10, -20, 30},
    };
    makeModel({{0, 0, 0}});
    startOrbit();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pitch + -c.dy);
        pivot().transform().setEulerAngles({c.pitch, 0, 0});
        const float dy = c.dy / degreesPerPixel();
        InputInjector::pointerDown({500, 500}, 0);
        frames();
        InputInjector::pointerMove({500, 500 + dy});
        frames();
        InputInjector::pointerUp({500, 500 + dy}, 0);
        frames();
        EXPECT_TRUE(sameRotation(pivot().transform().rotation(), engine::Transform::fromEuler({c.expected, 0, 0})))
            << "pitch now " << pivot().transform().eulerAngles().x;
    }
    EXPECT_FLOAT_EQ(CameraMovement::limitPitch(85.0f), 85.0f);
    EXPECT_FLOAT_EQ(CameraMovement::limitPitch(89.9f), 85.0f);
    EXPECT_FLOAT_EQ(CameraMovement::limitPitch(90.0f), 90.0f);
    EXPECT_FLOAT_EQ(CameraMovement::limitPitch(250.0f), 250.0f);
    EXPECT_FLOAT_EQ(CameraMovement::limitPitch(250.1f), 275.0f);
}

TEST_F(PitchTest, HorizontalDragTurnsTheYawWithTheModelFollowingThePointer) {
    makeModel({{0, 0, 0}});
    startOrbit();
    pivot().transform().setRotation(glm::quat(1, 0, 0, 0));
    InputInjector::pointerDown({500, 500}, 0);
    frames();
    InputInjector::pointerMove({500 + 30.0f / degreesPerPixel(), 500});
    frames();
    // Yaw grows with the drag to the right.
    EXPECT_TRUE(sameRotation(pivot().transform().rotation(), engine::Transform::fromEuler({0, 30, 0})));
    // A drag across the whole width turns a full circle (with the default factor, a little more).
    InputInjector::pointerMove({500 + 30.0f / degreesPerPixel() + engine::Camera::screenSize().x / kFactor, 500});
    frames();
    EXPECT_TRUE(sameRotation(pivot().transform().rotation(), engine::Transform::fromEuler({0, 30, 0}), 1e-3f));
}

TEST_F(OrbitTest, AFingerLeftAfterAPinchDoesNotOrbitUntilAllFingersLift) {
    makeModel({{0, 0, 0}});
    startOrbit(true);
    twoFingers({400, 500}, {600, 500});
    InputInjector::touchMove(1, {700, 500});
    const float unzoomed = cameraZ();
    frames();
    const float zoomed = cameraZ();
    EXPECT_GT(zoomed, unzoomed);  // closer

    InputInjector::touchEnd(1, {700, 500});
    frames();
    const glm::quat before = pivot().transform().rotation();
    for (int x = 450; x <= 650; x += 50) {
        InputInjector::touchMove(0, {static_cast<float>(x), 560});
        frames();
    }
    EXPECT_TRUE(sameRotation(pivot().transform().rotation(), before));
    EXPECT_NEAR(cameraZ(), zoomed, 1e-4f);

    InputInjector::touchEnd(0, {650, 560});
    frames(2);
    InputInjector::touchBegin(0, {500, 500});
    frames();
    InputInjector::touchMove(0, {600, 500});
    frames();
    EXPECT_FALSE(sameRotation(pivot().transform().rotation(), before));
}

TEST_F(OrbitTest, StoredSpeedSettingsAreHeldToZeroToOne) {
    struct Case {
        const char* name;
        float zoom;
        bool swipePresent;
        float factor;  // the zoom factor the wheel shows
    };
    const Case cases[] = {
        {"above 1 acts as 1", 1.7f, true, 2.0f},
        {"below 0 acts as 0", -0.5f, true, 0.1f},
        {"1", 1.0f, true, 2.0f},
        {"0", 0.0f, true, 0.1f},
        {"0.25", 0.25f, true, 0.1f + 1.9f * 0.25f},
        {"one key missing resets all three", 1.7f, false, 1.05f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (GameObject* old = GameObject::find("CameraPoint")) {
            GameObject::destroy(*old);
            frames();
        }
        engine::FloatSettings& s = platform.settings();
        s.setFloat("zoomSlider", c.zoom);
        s.setFloat("rotationSlider", 0.9f);
        if (c.swipePresent)
            s.setFloat("swipeSlider", 0.3f);
        else
            s.deleteKey("swipeSlider");
        Input::setTouchDevice(false);
        makeCamera().addComponent<CameraMovement>();
        if (!GameObject::findWithTag("machine")) makeModel({{0, 0, 0}});
        frames(2);
        const float start = distance();
        InputInjector::scroll(1.0f);
        frames();
        EXPECT_NEAR(distance(), start * (1.0f - 0.1f * c.factor), 1e-3f);
        if (!c.swipePresent) {
            for (const char* key : {"zoomSlider", "rotationSlider", "swipeSlider"})
                EXPECT_FLOAT_EQ(s.getFloat(key, -1.0f), 0.5f) << key;
        }
    }
}

TEST_F(OrbitTest, CentreIsTheMeanOfTheChildOrigins) {
    GameObject& model = makeModel({{0, 0, 0}, {6, 3, 0}, {0, -9, 3}});
    model.transform().setPosition({1, 1, 1});
    // The root's offset counts: the children stand at (1, 1, 1), (7, 4, 1) and (1, -8, 4) in the
    // world, and their mean is (3, -1, 2).
    expectNear(CameraMovement::CalculateCenterPoint(model), {3, -1, 2});
    // This is the lowest child's origin. The bottom face of its unit cube would be at -8.5.
    EXPECT_FLOAT_EQ(CameraMovement::CalculateLowestPoint(model), -8.0f);
    GameObject& bare = GameObject::create("bare");
    bare.transform().setPosition({4, 5, 6});
    expectNear(CameraMovement::CalculateCenterPoint(bare), {4, 5, 6});  // no children: its own origin
    // The object's own height of 5 is not used: with no children the lowest point is 0.
    EXPECT_FLOAT_EQ(CameraMovement::CalculateLowestPoint(bare), 0.0f);
}
