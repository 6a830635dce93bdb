// Section planes on the demo machine: a plane set in the machine's own coordinates cuts the same
// place of the machine whichever view is on screen (the whole machine, an isolated group moved
// to the origin and refitted, after undo), Reset removes every plane, and the script commands
// say what stood in their way.
#include <gtest/gtest.h>

#include <cmath>

#include "app/viewer/tools/SectionTool.h"
#include "app/viewer/tools/ToolCommands.h"
#include "engine/render/MeshRenderer.h"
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
