/*
 * Drives the orbit camera with injected mouse, wheel and touch input and checks where the rig ends
 * up. The rig has two parts: the pivot carries position and rotation, so pan and orbit show there,
 * while the camera hangs below it and zoom changes its local z. A test places a model, starts the
 * camera and runs frames so that set-up is finished before input arrives. Input takes effect when
 * a frame runs, so presses and moves are separated by frames. Expected values are built from the
 * constants below, which hold for the 0.02 s step and speed settings of 0.5.
 */
#include "app/camera/CameraMovement.h"

#include "app/camera/RotateAxis.h"
#include "app/camera/Zoom.h"
#include "tests/camera/CameraTestBase.h"

using engine::GameObject;
using engine::Input;
using engine::InputInjector;

namespace {

// The defaults with a setting of 0.5 (factor 1.05) and a 0.02 s step.
constexpr float kPinchUnitsPerPixel = 0.02f * 3.0f * 1.05f;  // 0.063
// A drag of 100 pixels moves the pivot by 10.5 units.
constexpr float kPanUnitsPerPixel = 0.02f * 5.0f * 1.05f;    // 0.105
// One step inward takes the camera from z -100 to -68.5.
constexpr float kWheelUnitsPerStep = 10.0f * 3.0f * 1.05f;   // 31.5

}  // namespace

// Builds the rig and offers short ways to reach its parts. The family is a parameter so that a
// derived fixture can run the same helpers as a phone build.
class OrbitTest : public CameraTest {
protected:
    explicit OrbitTest(engine::PlatformFamily family = engine::PlatformFamily::Desktop) : CameraTest(family) {}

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

    // Both look-ups go by name and dereference the result, so they may be called only while the
    // object exists. The pivot appears during set-up, after the first frames.
    GameObject& camera() { return *GameObject::find("Main Camera"); }
    GameObject& pivot() { return *GameObject::find("CameraPoint"); }
    float cameraZ() { return camera().transform().localPosition().z; }
    std::vector<GameObject*> shadows() {
        std::vector<GameObject*> out;
        // A replaced shadow can stay among the roots until its destruction is carried out, so
        // objects already marked for it are left out of the count.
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
    // The mean of the child origins (-10, 0, 0) and (10, 0, 4).
    expectNear(pivot().transform().position(), {0, 0, 2});
    // This is a distance from the pivot, not a world position: with the pivot at z 2 the camera
    // stands at world z -102.
    expectNear(cam.transform().localPosition(), {0, 0, -100});
    expectNear(cam.transform().forward(), {0, 0, 1});  // turned toward the pivot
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
    // The shadow takes x and z from the centre. The lowest child is at y 0, and the offset of 15
    // puts the shadow at -15.
    expectNear(laid[0]->transform().position(), {0, -15, 2});
    // Stretched over the model's footprint: cubes from x -10.5 to 10.5.
    EXPECT_NEAR(laid[0]->transform().localScale().x, 21.0f, 1e-3f);
    // In z the model covers only 5 units, from -0.5 to 4.5. The shadow is still 21 deep because
    // the longer side sets both scales.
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

TEST_F(OrbitTest, WaitsForAModelThenFollowsEachReplacementKeepingDistanceAndAngles) {
    CameraMovement& orbit = startOrbit();
    (void)orbit;
    // The camera has to run without a model: the pivot waits at the origin and no shadow is laid.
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
    // Turns the pivot directly, so the expected angles do not depend on the drag speed.
    pivot().transform().setEulerAngles({20, 30, 0});
    const glm::quat angles = pivot().transform().rotation();
    const float z = cameraZ();
    EXPECT_NEAR(z, -100.0f + kWheelUnitsPerStep, 1e-3f);

    GameObject::destroy(first);
    // The new model appears in the same frame in which the old one is destroyed, so the camera has
    // to tell them apart and move to the new one.
    makeModel({{100, 20, 0}, {100, 40, 10}});
    frames();
    // The mean of (100, 20, 0) and (100, 40, 10). The children lie above 0, so the shadow below
    // stays at -15.
    expectNear(pivot().transform().position(), {100, 30, 5});
    auto laid = shadows();
    ASSERT_EQ(laid.size(), 1u);
    expectNear(laid[0]->transform().position(), {100, -15, 5});
    EXPECT_NEAR(cameraZ(), z, 1e-4f);
    EXPECT_TRUE(sameRotation(pivot().transform().rotation(), angles));
}

TEST_F(OrbitTest, TwoFingersPinchOnlyBeyondThirtyPixelsOfDistanceChange) {
    struct Case {
        float change;  // finger distance change in pixels
        float z;       // the camera's local z afterwards
    };
    // At 30 pixels nothing happens. From there on the whole change counts, not just the part above
    // 30: 31 pixels move the camera by 31 x 0.063 = 1.953, to z -98.047.
    const Case cases[] = {
        {30.0f, -100.0f},   // still a pan
        {-30.0f, -100.0f},
        {31.0f, -100.0f + 31.0f * kPinchUnitsPerPixel},
        {-31.0f, -100.0f - 31.0f * kPinchUnitsPerPixel},
        {100.0f, -100.0f + 6.3f},  // 100 x 0.02 x 3 x 1.05 toward the pivot
    };
    makeModel({{0, 0, 0}});
    startOrbit(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        // The rig is shared by the cases, so zoom and pan are put back before each gesture.
        camera().transform().setLocalPosition({0, 0, -100});
        pivot().transform().setPosition({0, 0, 0});
        twoFingers({400, 500}, {600, 500});
        InputInjector::touchMove(1, {600 + c.change, 500});
        frames();
        EXPECT_NEAR(cameraZ(), c.z, 1e-3f);
        // Finger 0 stayed put: a pan of nothing.
        expectNear(pivot().transform().position(), {0, 0, 0});
        // Holding the fingers still holds the distance: zoom is measured from the gesture's start.
        frames(2);
        EXPECT_NEAR(cameraZ(), c.z, 1e-3f);
        // Both fingers lift and two frames pass, so the next case starts a new gesture with its
        // own starting distance.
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
    // The pivot is not rotated here, so its own axes match the world's. It moves against the drag:
    // 100 pixels to the right give x -10.5.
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
        const glm::vec2 from(500, 500);
        if (c.touch) {
            // Both fingers get the same drag and stay 200 pixels apart. The change in distance is
            // 0, which keeps the gesture a pan.
            twoFingers(from, from + glm::vec2(200, 0));
            InputInjector::touchMove(0, from + c.drag);
            InputInjector::touchMove(1, from + glm::vec2(200, 0) + c.drag);
            frames();
            InputInjector::touchEnd(1, from + glm::vec2(200, 0) + c.drag);
            InputInjector::touchEnd(0, from + c.drag);
        } else {
            InputInjector::pointerDown(from, 1);
            // The press needs a frame of its own so that the drag is measured from the point where
            // the button went down.
            frames();
            InputInjector::pointerMove(from + c.drag);
            frames();
            InputInjector::pointerUp(from + c.drag, 1);
        }
        frames(2);
        expectNear(pivot().transform().position(), c.pivot);
        // A pan must leave the distance to the pivot alone.
        EXPECT_NEAR(cameraZ(), -100.0f, 1e-4f);
    }
}

TEST_F(OrbitTest, BothZoomsStayWithinMinAndMaxZoom) {
    struct Case {
        const char* name;
        bool touch;
        float minZoom, maxZoom;
        float wheel;               // wheel steps (0: pinch)
        float fingerA, fingerB;    // pinch: finger 1's x before and after (finger 0 at x 0)
        float z;
    };
    // The limits are positive distances, while the camera's local z is negative. Five wheel steps
    // in would add 157.5 and pass the pivot, so z stops at -10. Closing the fingers by 900 pixels
    // would give -156.7, and a MaxZoom of 150 stops it at -150.
    const Case cases[] = {
        {"pinch out to the nearest", true, 10, 1000, 0, 100, 3100, -10},
        {"pinch in to the farthest", true, 10, 150, 0, 1000, 100, -150},
        {"wheel in to the nearest", false, 10, 1000, 5, 0, 0, -10},
        {"wheel out to the farthest", false, 10, 150, -5, 0, 0, -150},
        {"wheel within the range", false, 10, 1000, 1, 0, 0, -100 + kWheelUnitsPerStep},
        {"no wheel on a touch device", true, 10, 1000, 5, 0, 0, -100},
        {"nearest limit of 50", false, 50, 1000, 3, 0, 0, -50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* old = GameObject::find("Main Camera");
        if (old) {
            // The camera is a child of the pivot and goes with it. The frame clears both, so that
            // later look-ups by name find the new rig.
            GameObject::destroy(*GameObject::find("CameraPoint"));
            frames();
        }
        Input::setTouchDevice(c.touch);
        GameObject& cam = makeCamera();
        CameraMovement& orbit = cam.addComponent<CameraMovement>();
        // The limits are set before the component's first frame. Zoom and RotateAxis are not added
        // here, so the orbit camera also has to start without them.
        orbit.MinZoom = c.minZoom;
        orbit.MaxZoom = c.maxZoom;
        if (!GameObject::findWithTag("machine")) makeModel({{0, 0, 0}});
        frames(2);
        // Confirms the starting distance, because the expected values are counted from -100.
        ASSERT_NEAR(cameraZ(), -100.0f, 1e-4f);
        if (c.wheel != 0) {
            InputInjector::scroll(c.wheel);
            frames();
        } else {
            twoFingers({0, 500}, {c.fingerA, 500});
            InputInjector::touchMove(1, {c.fingerB, 500});
            frames();
            InputInjector::touchEnd(1, {c.fingerB, 500});
            InputInjector::touchEnd(0, {0, 500});
        }
        frames(2);
        EXPECT_NEAR(cameraZ(), c.z, 1e-3f);
    }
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
    // On a desktop three steps would move the camera by 94.5 units.
    InputInjector::scroll(3.0f);
    frames();
    EXPECT_NEAR(cameraZ(), -100.0f, 1e-4f);
    twoFingers({400, 500}, {600, 500});
    InputInjector::touchMove(1, {700, 500});
    frames();
    EXPECT_NEAR(cameraZ(), -100.0f + 6.3f, 1e-3f);
}

// Makes pitch and yaw readable in pixels. The turn per pixel is RotationSpeed x step x factor, and
// 47.62 x 0.02 x 1.05 comes to 1 degree. A different step length or default setting would break
// the expected angles.
class PitchTest : public OrbitTest {
protected:
    // One degree of turn per pixel of drag with the default setting.
    void configure(CameraMovement& orbit) override { orbit.RotationSpeed = 1.0f / (kStep * 1.05f); }
};

TEST_F(PitchTest, OrbitStopsJustShortOfStraightDownAndStraightUp) {
    struct Case {
        float pitch;  // before the drag
        float dy;     // pointer movement up; dragging down tilts the view down (pitch grows)
        float expected;
    };
    // Pitch after the drag is the old pitch minus dy, then limited: 80 + 7 = 87 is held at 85, and
    // 280 - 20 = 260 is raised to 275. 95 and 245 lie outside the limited bands and stay.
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
        // Labels the case with the pitch it would reach without the limit.
        SCOPED_TRACE(c.pitch + -c.dy);
        pivot().transform().setEulerAngles({c.pitch, 0, 0});
        InputInjector::pointerDown({500, 500}, 0);
        frames();
        InputInjector::pointerMove({500, 500 + c.dy});
        frames();
        InputInjector::pointerUp({500, 500 + c.dy}, 0);
        frames();
        // Compares rotations, not angles: a pitch of 95 can be read back as 85 with yaw and roll
        // turned by 180.
        EXPECT_TRUE(sameRotation(pivot().transform().rotation(), engine::Transform::fromEuler({c.expected, 0, 0})))
            << "pitch now " << pivot().transform().eulerAngles().x;
    }
    // The ends of the bands: 85, 90 and 250 come back unchanged, while 89.9 drops to 85 and 250.1
    // rises to 275.
    EXPECT_FLOAT_EQ(CameraMovement::limitPitch(85.0f), 85.0f);
    EXPECT_FLOAT_EQ(CameraMovement::limitPitch(89.9f), 85.0f);
    EXPECT_FLOAT_EQ(CameraMovement::limitPitch(90.0f), 90.0f);
    EXPECT_FLOAT_EQ(CameraMovement::limitPitch(250.0f), 250.0f);
    EXPECT_FLOAT_EQ(CameraMovement::limitPitch(250.1f), 275.0f);
}

TEST_F(PitchTest, HorizontalDragTurnsTheYawWithTheModelFollowingThePointer) {
    makeModel({{0, 0, 0}});
    startOrbit();
    InputInjector::pointerDown({500, 500}, 0);
    frames();
    InputInjector::pointerMove({530, 500});
    frames();
    // Yaw grows by the pixels dragged to the right.
    EXPECT_TRUE(sameRotation(pivot().transform().rotation(), engine::Transform::fromEuler({0, 30, 0})));
}

TEST_F(OrbitTest, AFingerLeftAfterAPinchDoesNotOrbitUntilAllFingersLift) {
    makeModel({{0, 0, 0}});
    startOrbit(true);
    twoFingers({400, 500}, {600, 500});
    InputInjector::touchMove(1, {700, 500});
    frames();
    const float zoomed = cameraZ();
    EXPECT_NEAR(zoomed, -100.0f + 6.3f, 1e-3f);

    InputInjector::touchEnd(1, {700, 500});
    frames();
    const glm::quat before = pivot().transform().rotation();
    // Moves the remaining finger far enough to turn the view visibly if it were taken as an orbit
    // drag.
    for (int x = 450; x <= 650; x += 50) {
        InputInjector::touchMove(0, {static_cast<float>(x), 560});
        frames();
    }
    EXPECT_TRUE(sameRotation(pivot().transform().rotation(), before));
    EXPECT_NEAR(cameraZ(), zoomed, 1e-4f);

    InputInjector::touchEnd(0, {650, 560});
    // Frames without a finger on the screen end the pinch. After that a single finger may orbit
    // again.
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
    // The factor is 0.1 + 1.9 x setting, with the setting first held to 0 to 1. A stored 1.7 acts
    // as 1 and gives 2.0, and 0.25 gives 0.575. In the last case the stored 1.7 is replaced by
    // 0.5, hence 1.05.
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
            // Removes the previous rig, camera included, so that each case starts a camera that
            // reads the settings just stored.
            GameObject::destroy(*old);
            frames();
        }
        engine::FloatSettings& s = platform.settings();
        s.setFloat("zoomSlider", c.zoom);
        // Neither this value nor the swipe value is 0.5, so finding 0.5 afterwards proves that a
        // reset took place.
        s.setFloat("rotationSlider", 0.9f);
        if (c.swipePresent)
            s.setFloat("swipeSlider", 0.3f);
        else
            s.deleteKey("swipeSlider");
        Input::setTouchDevice(false);
        makeCamera().addComponent<CameraMovement>();
        // The model stays for the whole test. Only the camera is rebuilt.
        if (!GameObject::findWithTag("machine")) makeModel({{0, 0, 0}});
        frames(2);
        InputInjector::scroll(1.0f);
        frames();
        // One wheel step moves 30 units times the factor, so 0.25 ends at -82.75.
        EXPECT_NEAR(cameraZ(), -100.0f + 30.0f * c.factor, 1e-3f);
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
