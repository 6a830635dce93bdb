// Section planes on the demo machine: a plane set in the machine's own coordinates cuts the same
// place of the machine whichever view is on screen (the whole machine, an isolated group moved
// to the origin and refitted, after undo), Reset removes every plane, and the script commands
// say what stood in their way.
#include <gtest/gtest.h>

#include <cmath>

#include "app/viewer/tools/SectionPanel.h"
#include "app/viewer/tools/SectionTool.h"
#include "app/viewer/tools/ToolCommands.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/RectTransform.h"
#include "tests/viewer/PickingSupport.h"

using engine::GameObject;
using MachineList::Machine;

namespace {

class Section : public Picking {
protected:
    void SetUp() override {
        open(std::make_shared<Machine>(0, "cratewise.glb", "Cratewise", 2));
        ASSERT_NE(SectionTool::ofMainCamera(), nullptr);
    }
    SectionTool& tool() { return *SectionTool::ofMainCamera(); }
    std::string run(const std::string& text, std::vector<double> numbers = {}) {
        std::string error = ToolCommands::run("section", text, numbers);
        t.frames(1);
        return error;
    }
    static constexpr const char* kHousing = "CW-2311 Motor Housing";
    // The corners of the housing's world box now, each with where it lies in the machine.
    std::vector<std::pair<glm::vec3, glm::vec3>> housingCorners() {
        std::vector<std::pair<glm::vec3, glm::vec3>> out;
        GameObject* housing = PartLocator::find(kHousing);
        if (!housing) return out;
        const engine::Bounds b = housing->getComponent<engine::MeshRenderer>()->bounds();
        const glm::mat4 toMachine = rc().inModel(*housing) * housing->transform().worldToLocal();
        for (int corner = 0; corner < 8; ++corner) {
            const glm::vec3 c((corner & 1) ? b.max.x : b.min.x, (corner & 2) ? b.max.y : b.min.y,
                              (corner & 4) ? b.max.z : b.min.z);
            out.emplace_back(c, glm::vec3(toMachine * glm::vec4(c, 1.0f)));
        }
        return out;
    }
    // The world plane keeps and cuts the housing's corners as the plane x = offset of the
    // machine (kept towards +x) does, each at its distance scaled by the view's fit alone.
    void expectCutsTheHousingAt(float offset, const char* view) {
        SCOPED_TRACE(view);
        const std::vector<glm::vec4> planes = tool().worldPlanes();
        ASSERT_EQ(planes.size(), 1u);
        const auto corners = housingCorners();
        ASSERT_EQ(corners.size(), 8u);
        float scale = 0.0f;
        for (const auto& [world, machine] : corners) {
            const float inMachine = machine.x - offset;
            const float inWorld = glm::dot(glm::vec3(planes[0]), world) + planes[0].w;
            if (std::abs(inMachine) < 1e-4f) continue;
            if (scale == 0.0f) scale = inWorld / inMachine;
            EXPECT_GT(scale, 0.0f) << "kept on the same side";
            EXPECT_NEAR(inWorld, inMachine * scale, 1e-3f * std::abs(inWorld) + 1e-4f);
        }
    }
};

}  // namespace

TEST_F(Section, APlaneCutsTheSamePlaceOfTheMachineThroughIsolateAndUndoAndResetRemovesIt) {
    EXPECT_TRUE(tool().worldPlanes().empty());
    const auto corners = housingCorners();
    ASSERT_EQ(corners.size(), 8u);
    const float offset = (corners.front().second.x + corners.back().second.x) * 0.5f;  // through the housing
    ASSERT_EQ(run("add x", {offset}), "");
    EXPECT_TRUE(log.contains("[SectionTool] Plane 1 added: x at"));
    expectCutsTheHousingAt(offset, "the whole machine");

    ASSERT_TRUE(tapInside("CW-2310 Drive Motor"));
    ASSERT_TRUE(tapControl("SelectBtn"));
    ASSERT_EQ(displayed()->name(), "CW-2000 Conveyor");
    expectCutsTheHousingAt(offset, "the conveyor isolated, at the origin and refitted");
    ASSERT_TRUE(tapInside("CW-2310 Drive Motor"));
    ASSERT_TRUE(tapControl("SelectBtn"));
    ASSERT_EQ(displayed()->name(), "CW-2300 Drive Unit");
    expectCutsTheHousingAt(offset, "the drive unit isolated");
    rc().UndoMemento();
    t.frames(2);
    expectCutsTheHousingAt(offset, "after undo");

    // Flipped, it keeps the other side; moved, it cuts elsewhere.
    ASSERT_EQ(run("flip", {1}), "");
    const float kept = tool().worldPlanes()[0].x;
    ASSERT_EQ(run("flip", {1}), "");
    EXPECT_NEAR(tool().worldPlanes()[0].x, -kept, 1e-5f);
    ASSERT_EQ(run("move", {1, offset + 0.05}), "");
    expectCutsTheHousingAt(offset + 0.05f, "moved");

    rc().ResetViewer();
    t.frames(2);
    EXPECT_TRUE(tool().planes().empty());
    EXPECT_TRUE(tool().worldPlanes().empty());
}

TEST_F(Section, CommandsSayWhatStandsInTheirWay) {
    struct Case {
        const char* text;
        std::vector<double> numbers;
        const char* error;
    };
    const Case cases[] = {
        {"move", {1, 0.0}, "no section plane 1"},
        {"add w", {}, "section add takes x, y or z"},
        {"add y", {}, ""},  // through the shown model's centre
        {"add z", {0.2}, ""},
        {"add x", {}, ""},
        {"add x", {}, "three section planes stand already"},
        {"flip", {4}, "no section plane 4"},
        {"turn", {1}, "unknown section command turn"},
        {"clear", {}, ""},
        {"flip", {1}, "no section plane 1"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.text, c.numbers), c.error) << c.text;
}

TEST_F(Section, TheDefaultPlaneFacesTheCameraThroughTheModelsCentreAndKeepsTheFarSide) {
    const auto number = tool().addFacingCamera();
    ASSERT_TRUE(number);
    const std::vector<glm::vec4> planes = tool().worldPlanes();
    ASSERT_EQ(planes.size(), 1u);
    engine::Camera* camera = engine::Camera::main();
    const glm::vec3 forward = camera->transform().forward();
    EXPECT_GT(glm::dot(glm::vec3(planes[0]), forward), 0.5f) << "the kept side lies away from the camera";
    EXPECT_LT(glm::dot(glm::vec3(planes[0]), camera->transform().position()) + planes[0].w, 0.0f)
        << "the camera stands on the side cut away";
}

namespace {

// The section controls as a finger uses them: the tray's button, the panel's chips, slider and
// buttons, and the planes' grips, all through the UI's input.
class SectionControls : public Section {
protected:
    engine::GameObject* panelObject() { return GameObject::find("SectionPanel"); }
    SectionPanel& panel() { return *panelObject()->getComponent<SectionPanel>(); }
    const SectionTool::Plane& plane(std::size_t n) { return tool().planes().at(n - 1); }
    glm::vec2 rectCentre(const std::string& name) {
        GameObject* o = GameObject::find(name);
        return o ? o->getComponent<engine::RectTransform>()->screenRect().center() : glm::vec2(-1.0f);
    }
    // Presses at from, moves there in steps, lets go: as a finger drags.
    void dragFromTo(glm::vec2 from, glm::vec2 to) {
        engine::InputInjector::pointerMove(from);
        engine::InputInjector::pointerDown(from, 0);
        t.frames(1);
        for (int i = 1; i <= 10; ++i) {
            engine::InputInjector::pointerMove(from + (to - from) * (static_cast<float>(i) / 10.0f));
            t.frames(1);
        }
        engine::InputInjector::pointerUp(to, 0);
        t.frames(2);
    }
};

}  // namespace

TEST_F(SectionControls, ThePanelsControlsDriveTheToolAndResetClosesIt) {
    EXPECT_FALSE(panel().isOpen());
    ASSERT_TRUE(tapControl("SectionButton"));
    ASSERT_EQ(tool().planes().size(), 1u);
    EXPECT_TRUE(panel().isOpen());
    EXPECT_TRUE(log.contains("[SectionTool] Plane 1 added:"));
    const int axis = plane(1).axis;
    const auto extent = tool().range(axis);
    ASSERT_TRUE(extent);
    EXPECT_NEAR(plane(1).offset, (extent->x + extent->y) * 0.5f, 1e-4f) << "through the model's centre";

    // The slider: a press near its right end moves the plane near the model's far end.
    GameObject* slider = GameObject::find("SectionPanel/SectionSlider");
    ASSERT_TRUE(slider);
    const engine::UiRect track = slider->getComponent<engine::RectTransform>()->screenRect();
    tapAt({track.min.x + track.size().x * 0.9f, track.center().y});
    const float share = (plane(1).offset - extent->x) / (extent->y - extent->x);
    EXPECT_GT(share, 0.75f);
    EXPECT_LE(share, 1.0f);

    // Next axis, flip; a second and a third plane, picked by their chips; at three the button adds none.
    const bool flipped = plane(1).flipped;
    ASSERT_TRUE(tapControl("SectionAxis"));
    EXPECT_EQ(plane(1).axis, (axis + 1) % 3);
    ASSERT_TRUE(tapControl("SectionFlip"));
    EXPECT_NE(plane(1).flipped, flipped);
    EXPECT_FALSE(shown("SectionPanel/SectionChip 2"));
    ASSERT_TRUE(tapControl("SectionButton"));
    ASSERT_TRUE(tapControl("SectionButton"));
    ASSERT_EQ(tool().planes().size(), 3u);
    EXPECT_EQ(panel().chosen(), 3u);
    ASSERT_TRUE(tapControl("SectionButton"));
    EXPECT_EQ(tool().planes().size(), 3u);
    EXPECT_TRUE(log.contains("[SectionPanel] Three planes stand already: none added"));
    EXPECT_EQ(engine::GameObject::find("Toast/Text")->getComponent<engine::Text>()->text, "Three planes at most: remove one first");
    ASSERT_TRUE(tapControl("SectionPanel/SectionChip 1"));
    EXPECT_EQ(panel().chosen(), 1u);
    const float second = plane(2).offset;
    ASSERT_TRUE(tapControl("SectionRemove"));
    ASSERT_EQ(tool().planes().size(), 2u);
    EXPECT_EQ(plane(1).offset, second) << "plane 1 removed, the others move up";
    EXPECT_TRUE(log.contains("[SectionTool] Plane 1 removed"));

    // Closing keeps the planes; Reset removes them and closes the panel.
    ASSERT_TRUE(tapControl("SectionClose"));
    EXPECT_FALSE(panel().isOpen());
    EXPECT_EQ(tool().planes().size(), 2u);
    ASSERT_TRUE(tapControl("SectionButton"));
    EXPECT_TRUE(panel().isOpen());
    rc().setXray(true);
    ASSERT_TRUE(tapInside("CW-2310 Drive Motor"));
    ASSERT_TRUE(tapControl("SelectBtn"));
    ASSERT_TRUE(tapControl("Reset"));
    t.frames(2);
    EXPECT_TRUE(tool().planes().empty());
    EXPECT_FALSE(rc().xray());
    EXPECT_FALSE(panel().isOpen());
    EXPECT_FALSE(shown("SectionHandle 1"));
}

TEST_F(SectionControls, DraggingAGripMovesItsPlaneAlongItsNormalAndDoesNotTurnTheModel) {
    // A plane across x, whose normal lies across the view: the grip follows the finger sideways.
    ASSERT_EQ(run("add x", {}), "");
    t.frames(2);
    ASSERT_TRUE(shown("SectionHandle 1"));
    const auto at = tool().handle(1);
    ASSERT_TRUE(at);
    engine::Camera* camera = engine::Camera::main();
    const glm::vec2 screen = engine::Camera::screenSize();
    const glm::vec2 grip = rectCentre("SectionHandle 1");
    EXPECT_LT(glm::distance(grip, glm::vec2(camera->worldToScreenPoint(at->centre, screen))), 2.0f)
        << "the grip stands where the plane's centre shows";
    const glm::vec2 perUnit = glm::vec2(camera->worldToScreenPoint(at->oneUnitOn, screen)) - grip;
    ASSERT_GT(glm::length(perUnit), 1.0f);

    const glm::vec3 cameraAt = camera->transform().position();
    const glm::quat cameraTurn = camera->transform().rotation();
    const float before = plane(1).offset;
    const auto extent = tool().range(0);
    ASSERT_TRUE(extent);
    // A quarter of the way to the model's +x end.
    const float want = before + (extent->y - before) * 0.25f;
    dragFromTo(grip, grip + perUnit * (want - before));
    EXPECT_NEAR(plane(1).offset, want, 0.02f * (extent->y - extent->x));
    EXPECT_TRUE(log.contains("[SectionTool] Plane 1 moved: x at"));
    EXPECT_LT(glm::distance(camera->transform().position(), cameraAt), 1e-4f) << "the camera did not orbit";
    EXPECT_GT(std::abs(glm::dot(camera->transform().rotation(), cameraTurn)), 1.0f - 1e-6f);
    EXPECT_LT(glm::distance(rectCentre("SectionHandle 1"), grip + perUnit * (want - before)), 4.0f)
        << "the grip followed the finger";

    // Dragged far beyond the model, the plane stops at its end; a drag beside the grip turns the model.
    dragFromTo(rectCentre("SectionHandle 1"), rectCentre("SectionHandle 1") + perUnit * (extent->y - extent->x) * 4.0f);
    EXPECT_NEAR(plane(1).offset, extent->y, 1e-4f);
    const glm::vec2 beside = grip + glm::vec2(0.0f, screen.y * 0.3f);
    dragFromTo(beside, beside + glm::vec2(screen.x * 0.2f, 0.0f));
    t.frames(10);
    EXPECT_GT(glm::distance(camera->transform().position(), cameraAt), 1e-3f) << "a drag off the grip orbits as before";
}

TEST_F(SectionControls, APlaneFacingTheCameraMovesAwayFromItWhenItsGripIsDraggedUp) {
    ASSERT_TRUE(tapControl("SectionButton"));
    ASSERT_TRUE(tapControl("SectionClose"));
    t.frames(2);
    ASSERT_TRUE(shown("SectionHandle 1"));
    engine::Camera* camera = engine::Camera::main();
    const auto before = tool().handle(1);
    ASSERT_TRUE(before);
    const float depth = glm::dot(before->centre - camera->transform().position(), camera->transform().forward());
    const glm::vec2 grip = rectCentre("SectionHandle 1");
    dragFromTo(grip, grip + glm::vec2(0.0f, 80.0f));  // up: the origin is at the bottom
    const auto after = tool().handle(1);
    ASSERT_TRUE(after);
    EXPECT_GT(glm::dot(after->centre - camera->transform().position(), camera->transform().forward()), depth + 1e-3f);
}
