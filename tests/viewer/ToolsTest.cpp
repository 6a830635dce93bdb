// The viewer's tools as a technician uses them on the headless platform: measuring between
// corners of generated parts whose placement is known (scales, turns, a mirror, an isolate),
// the label it leaves on the screen, the exploded view and its exact way back, and flying to a
// part.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>

#include <glm/gtc/matrix_transform.hpp>

#include "app/camera/CameraMovement.h"
#include "app/viewer/tools/ExplodeTool.h"
#include "app/viewer/tools/MeasureTool.h"
#include "app/viewer/tools/ToolCommands.h"
#include "app/viewer/tools/ToolsTray.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "tests/viewer/PickingSupport.h"
#include "tools/modelgen/GlbBuilder.h"
#include "tools/modelgen/MeshGeometry.h"

using engine::GameObject;
using MachineList::Machine;

namespace {

glm::mat4 placement(const glm::vec3& t, const glm::quat& r, const glm::vec3& s) {
    return glm::translate(glm::mat4(1.0f), t) * glm::mat4_cast(r) * glm::scale(glm::mat4(1.0f), s);
}

class Tools : public Picking {
protected:
    MeasureTool& measure() { return *MeasureTool::ofMainCamera(); }
    ExplodeTool& explode() { return *ExplodeTool::ofMainCamera(); }
    CameraMovement& orbit() { return *GameObject::find("Main Camera")->getComponent<CameraMovement>(); }
    std::string run(const std::string& command, const std::string& text = {}, std::vector<double> numbers = {}) {
        std::string error = ToolCommands::run(command, text, numbers);
        t.frames(2);
        return error;
    }
    std::string labelText(int n) {
        GameObject* label = GameObject::find("MeasureLabel " + std::to_string(n));
        return label ? label->getComponent<engine::Text>()->text : "<none>";
    }

    // A generated machine in metres: a root that scales the whole by kRootScale, and three
    // boxes of known size placed by their nodes: one plain, one scaled and turned, one mirrored
    // and turned, the last inside a group of its own so that it can be isolated.
    static constexpr float kRootScale = 0.5f;
    static constexpr glm::vec3 kMountT{0.0f, 0.0f, 0.5f};
    static constexpr float kMountS = 1.2f;
    const glm::quat kMountR = glm::angleAxis(glm::radians(15.0f), glm::vec3(0, 0, 1));
    struct Placed {
        const char* name;
        glm::vec3 size, t;
        glm::quat r;
        glm::vec3 s;
    };
    std::vector<Placed> parts() const {
        return {
            {"Plain", {0.4f, 0.3f, 0.2f}, {-1.5f, 0.0f, 0.0f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)},
            {"Scaled",
             {0.2f, 0.2f, 0.2f},
             {1.5f, 0.2f, 0.0f},
             glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0)),
             {2.5f, 1.0f, 1.5f}},
            {"Mirrored",
             {0.3f, 0.5f, 0.25f},
             {0.0f, 0.0f, 0.3f},
             glm::angleAxis(glm::radians(-20.0f), glm::vec3(1, 0, 0)),
             {-1.0f, 1.0f, 1.0f}},
        };
    }
    void openGenerated() {
        tools::GlbBuilder glb;
        const int grey = glb.addMaterial("grey", {0.6f, 0.6f, 0.62f, 1});
        const int root = glb.addNode("Rig", -1, glm::vec3(0.0f), -1, glm::quat(1, 0, 0, 0), glm::vec3(kRootScale));
        const int group = glb.addNode("Mirror Group", root, {0.0f, 0.1f, 0.0f});
        glb.addNode("Group Base", group, {0.0f, -0.6f, 0.8f},
                    glb.addMesh("base", tools::MeshGeometry::box({0.6f, 0.1f, 0.6f}), grey));
        const int mount = glb.addNode("Mirror Mount", group, kMountT, -1, kMountR, glm::vec3(kMountS));
        for (const Placed& p : parts()) {
            const int mesh = glb.addMesh(p.name, tools::MeshGeometry::box(p.size), grey);
            glb.addNode(p.name, std::string(p.name) == "Mirrored" ? mount : root, p.t, mesh, p.r, p.s);
        }
        const auto bytes = glb.build();
        std::ofstream(server.bundles() / "demo" / "Rig.glb", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        open(std::make_shared<Machine>(9, server.origin() + "/bundles/demo/Rig.glb", "Rig", 2));
        t.frames(3);
    }
    // Where a corner of the part's box (numbered in the engine's space) lies in the file's
    // coordinates, from the placements it was written with. The engine mirrors glTF's
    // right-handed space along z, which changes no distance.
    glm::vec3 cornerInModel(const std::string& name, int corner) {
        for (const Placed& p : parts()) {
            if (name != p.name) continue;
            const glm::vec3 h = p.size * 0.5f;
            const glm::vec3 c((corner & 1) ? h.x : -h.x, (corner & 2) ? h.y : -h.y, (corner & 4) ? -h.z : h.z);
            glm::mat4 m = placement(p.t, p.r, p.s);
            if (name == "Mirrored")
                m = placement({0.0f, 0.1f, 0.0f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)) *
                    placement(kMountT, kMountR, glm::vec3(kMountS)) * m;
            return glm::vec3(glm::scale(glm::mat4(1.0f), glm::vec3(kRootScale)) * m * glm::vec4(c, 1.0f));
        }
        ADD_FAILURE() << name;
        return {};
    }
    // A screen point that snaps to a corner of the part which shows, and that corner's number.
    std::optional<std::pair<glm::vec2, int>> visibleCorner(const std::string& name, int skip = -1) {
        GameObject* part = PartLocator::find(name);
        engine::Camera* camera = engine::Camera::main();
        if (!part || !camera) return std::nullopt;
        const glm::vec2 screen = engine::Camera::screenSize();
        const auto centre = PartLocator::visiblePoint(*part);
        if (!centre) return std::nullopt;
        for (const Placed& p : parts()) {
            if (name != p.name) continue;
            for (int corner = 0; corner < 8; ++corner) {
                if (corner == skip) continue;
                const glm::vec3 h = p.size * 0.5f;
                const glm::vec3 c((corner & 1) ? h.x : -h.x, (corner & 2) ? h.y : -h.y, (corner & 4) ? h.z : -h.z);
                const glm::vec2 at(camera->worldToScreenPoint(part->transform().transformPoint(c), screen));
                // A little inside the outline, so the ray meets the part; the snap takes it to the corner.
                const glm::vec2 in = at + glm::normalize(*centre - at) * 4.0f;
                const auto point = MeasureTool::pointAt(*camera, in);
                if (point && point->part.get() == part && point->snap == MeasureTool::Snap::Vertex &&
                    glm::distance(point->local, c) < 1e-5f)
                    return std::make_pair(in, corner);
            }
        }
        return std::nullopt;
    }
};

}  // namespace

TEST(MeasureFormat, MillimetresWithOneDecimalBelowAMetreMetresWithThreeFromThere) {
    EXPECT_EQ(MeasureTool::formatLength(0.0f), "0.0 mm");
    EXPECT_EQ(MeasureTool::formatLength(0.01234f), "12.3 mm");
    EXPECT_EQ(MeasureTool::formatLength(0.99994f), "999.9 mm");
    EXPECT_EQ(MeasureTool::formatLength(1.0f), "1.000 m");
    EXPECT_EQ(MeasureTool::formatLength(12.3456f), "12.346 m");
    EXPECT_EQ(MeasureTool::formatSize({0.1f, 2.0f, 0.0255f}), "100.0 mm \xC3\x97 2.000 m \xC3\x97 25.5 mm");
}

// The figure is the distance in the model's own units between two corners whose placement the
// file states: the fit's scale, node scales, turns and a mirror, and an isolate that moved the
// group, change nothing of it.
TEST_F(Tools, AMeasurementBetweenTwoCornersIsTheirDistanceInTheModel) {
    openGenerated();
    ASSERT_EQ(displayed()->name(), "Rig");
    ASSERT_EQ(run("measure", "on"), "");
    const std::pair<const char*, const char*> pairs[] = {
        {"Plain", "Scaled"}, {"Scaled", "Mirrored"}, {"Plain", "Mirrored"}};
    int n = 0;
    for (const auto& [from, to] : pairs) {
        const auto a = visibleCorner(from), b = visibleCorner(to);
        ASSERT_TRUE(a && b) << from << " " << to;
        const float expected = glm::distance(cornerInModel(from, a->second), cornerInModel(to, b->second));
        ASSERT_EQ(run("measure-points", "", {a->first.x, a->first.y, b->first.x, b->first.y}), "");
        ++n;
        ASSERT_EQ(measure().measurements().size(), static_cast<std::size_t>(n));
        EXPECT_NEAR(measure().measurements().back().distance, expected, expected * 1e-5f) << from << " to " << to;
        EXPECT_EQ(labelText(n), MeasureTool::formatLength(expected));
    }
    // Exploded, the points are picked where the parts show; the figure stays the model's.
    ASSERT_EQ(run("explode", "", {50}), "");
    {
        const auto a = visibleCorner("Plain"), b = visibleCorner("Scaled");
        ASSERT_TRUE(a && b);
        const float expected = glm::distance(cornerInModel("Plain", a->second), cornerInModel("Scaled", b->second));
        ASSERT_EQ(run("measure-points", "", {a->first.x, a->first.y, b->first.x, b->first.y}), "");
        EXPECT_NEAR(measure().measurements().back().distance, expected, expected * 1e-5f) << "exploded";
    }
    ASSERT_EQ(run("explode", "", {0}), "");
    // The mirrored part's own size: its box along its own axes, the root's scale applied.
    ASSERT_EQ(run("measure", "off"), "");
    ASSERT_TRUE(tapPart("Plain"));
    const glm::vec3 plain = MeasureTool::ownSize(*PartLocator::find("Plain"));
    EXPECT_NEAR(plain.x, 0.4f * kRootScale, 1e-6f);
    EXPECT_NEAR(plain.y, 0.3f * kRootScale, 1e-6f);
    EXPECT_NEAR(plain.z, 0.2f * kRootScale, 1e-6f);
    const glm::vec3 scaled = MeasureTool::ownSize(*PartLocator::find("Scaled"));
    EXPECT_NEAR(scaled.x, 0.2f * 2.5f * kRootScale, 1e-6f);
    EXPECT_NEAR(scaled.z, 0.2f * 1.5f * kRootScale, 1e-6f);
    ASSERT_TRUE(tapControl("SizeButton"));
    EXPECT_EQ(GameObject::find("InfoCanvas/SizeLabel")->getComponent<engine::Text>()->text,
              "200.0 mm \xC3\x97 150.0 mm \xC3\x97 100.0 mm");

    // Isolated, the group stands at the origin, refitted: the figures stay the model's.
    ASSERT_TRUE(tapPart("Mirrored"));
    ASSERT_EQ(cardName(), "Mirror Group");
    ASSERT_TRUE(tapControl("SelectBtn"));
    ASSERT_EQ(displayed()->name(), "Mirror Group");
    EXPECT_TRUE(measure().measurements().empty()) << "a new view starts without the old measurements";
    ASSERT_EQ(run("measure", "on"), "");
    const auto a = visibleCorner("Mirrored");
    ASSERT_TRUE(a);
    const auto b = visibleCorner("Mirrored", a->second);
    ASSERT_TRUE(b);
    const float expected = glm::distance(cornerInModel("Mirrored", a->second), cornerInModel("Mirrored", b->second));
    ASSERT_EQ(run("measure-points", "", {a->first.x, a->first.y, b->first.x, b->first.y}), "");
    ASSERT_EQ(measure().measurements().size(), 1u);
    EXPECT_NEAR(measure().measurements().back().distance, expected, expected * 1e-5f);
    EXPECT_EQ(labelText(1), MeasureTool::formatLength(expected));
}

// What a person sees: the snap marker after the first tap, then the line, the two ends and the
// label on the screen; taps pick points and select nothing; a label's close button removes it;
// leaving measure mode keeps them, Reset takes them away.
TEST_F(Tools, MeasuringByTapsLeavesALabelOnTheScreenAndSelectsNothing) {
    openGenerated();
    ASSERT_TRUE(tapControl("MeasureButton"));
    EXPECT_TRUE(measure().measuring());
    EXPECT_TRUE(log.contains("[MeasureTool] Measuring on"));
    const auto a = visibleCorner("Plain"), b = visibleCorner("Scaled");
    ASSERT_TRUE(a && b);
    tapAt(a->first);
    t.frames(1);
    EXPECT_TRUE(measure().pending());
    ASSERT_NE(GameObject::find("MeasureStart"), nullptr) << "the picked point shows";
    EXPECT_EQ(GameObject::find("MeasureHint")->getComponent<engine::Text>()->text,
              "Snapped to a corner: tap the second point");
    tapAt(b->first);
    t.frames(1);
    EXPECT_FALSE(cardShown()) << "a tap while measuring selects nothing";
    ASSERT_EQ(measure().measurements().size(), 1u);
    const float expected = glm::distance(cornerInModel("Plain", a->second), cornerInModel("Scaled", b->second));
    EXPECT_EQ(labelText(1), MeasureTool::formatLength(expected));
    const glm::vec2 screen = engine::Camera::screenSize();
    for (const char* name : {"MeasureLabel 1", "MeasureLine 1", "MeasureEnd 1 A", "MeasureEnd 1 B"}) {
        GameObject* o = GameObject::find(name);
        ASSERT_NE(o, nullptr) << name;
        const engine::UiRect r = o->getComponent<engine::RectTransform>()->screenRect();
        EXPECT_TRUE(r.min.x >= 0 && r.min.y >= 0 && r.max.x <= screen.x && r.max.y <= screen.y) << name;
    }
    // The ends sit on the corners' screen points (the snap moved them from the taps).
    engine::Camera* camera = engine::Camera::main();
    const glm::vec2 cornerA(camera->worldToScreenPoint(
        PartLocator::find("Plain")->transform().transformPoint(measure().measurements()[0].a.local), screen));
    EXPECT_LT(
        glm::distance(GameObject::find("MeasureEnd 1 A")->getComponent<engine::RectTransform>()->screenRect().center(),
                      cornerA),
        2.0f);

    ASSERT_TRUE(tapControl("MeasureButton"));
    EXPECT_FALSE(measure().measuring());
    EXPECT_NE(GameObject::find("MeasureLabel 1"), nullptr) << "leaving measure mode keeps the measurement";
    ASSERT_TRUE(tapControl("MeasureRemove 1"));
    t.frames(1);
    EXPECT_EQ(GameObject::find("MeasureLabel 1"), nullptr);
    EXPECT_TRUE(measure().measurements().empty());

    ASSERT_EQ(run("measure-points", "", {a->first.x, a->first.y, b->first.x, b->first.y}), "");
    ASSERT_NE(GameObject::find("MeasureLabel 2"), nullptr) << "numbers are not given twice";
    rc().ResetViewer();
    t.frames(2);
    EXPECT_EQ(GameObject::find("MeasureLabel 2"), nullptr);
    EXPECT_EQ(run("measure-points", "", {5, 5, 6, 6}), "no shown part at the first point");
}

// Exploding moves each top-level group away from the model's centre; 0% puts every placement
// back bit for bit; an isolate while exploded records the real placements and explodes the
// group's own parts; a tap on an exploded part selects it; Reset brings the model together.
TEST_F(Tools, ExplodeMovesTheGroupsApartAndZeroPutsEveryPlacementBackExactly) {
    open(std::make_shared<Machine>(0, "cratewise.glb", "Cratewise", 2));
    t.frames(3);
    GameObject* model = displayed();
    ASSERT_NE(model, nullptr);
    auto snapshot = [&] {
        std::map<const GameObject*, std::array<float, 10>> out;
        std::vector<const GameObject*> stack{model};
        while (!stack.empty()) {
            const GameObject* o = stack.back();
            stack.pop_back();
            const auto& tr = o->transform();
            out[o] = {tr.localPosition().x, tr.localPosition().y, tr.localPosition().z, tr.localRotation().x,
                      tr.localRotation().y, tr.localRotation().z, tr.localRotation().w, tr.localScale().x,
                      tr.localScale().y,    tr.localScale().z};
            for (const auto& c : o->children()) stack.push_back(c.get());
        }
        return out;
    };
    auto centreOf = [](const GameObject& o) {
        engine::Bounds b;
        for (auto* r : o.getComponentsInChildren<engine::MeshRenderer>()) b.encapsulate(r->bounds());
        return b.center();
    };
    const auto before = snapshot();
    engine::Bounds all;
    for (auto* r : model->getComponentsInChildren<engine::MeshRenderer>()) all.encapsulate(r->bounds());
    std::map<std::string, float> away;
    for (const auto& g : model->children()) away[g->name()] = glm::distance(centreOf(*g), all.center());

    ASSERT_EQ(run("explode", "", {50}), "");
    ASSERT_GE(explode().groups().size(), 2u);
    int moved = 0;
    for (GameObject* g : explode().groups()) {
        const float now = glm::distance(centreOf(*g), all.center());
        if (away[g->name()] > 1e-3f) {
            EXPECT_GT(now, away[g->name()] + 0.1f * displayedSize() * 0.5f * ExplodeTool::kSpread) << g->name();
            ++moved;
        }
    }
    EXPECT_GE(moved, 2);

    // A tap on a part where it shows now selects it.
    ASSERT_TRUE(tapPart("CW-2311 Motor Housing"));
    EXPECT_EQ(cardName(), "CW-2000 Conveyor");

    // Isolating while exploded: the group's home placement and the memento are the real ones.
    ASSERT_TRUE(tapControl("SelectBtn"));
    ASSERT_EQ(displayed()->name(), "CW-2000 Conveyor");
    EXPECT_FLOAT_EQ(explode().amount(), 0.5f);
    EXPECT_GE(explode().groups().size(), 2u) << "the isolated group's own parts explode";
    rc().UndoMemento();
    t.frames(2);
    ASSERT_EQ(displayed(), model);
    // A search result taken while exploded goes back to its real place too.
    click().setParentsSearch(*PartLocator::find("CW-2320 Gearbox"));
    t.frames(2);
    ASSERT_EQ(cardName(), "CW-2320 Gearbox");
    rc().UndoMemento();
    t.frames(2);
    ASSERT_EQ(displayed(), model);
    EXPECT_FLOAT_EQ(explode().amount(), 0.5f);
    ASSERT_EQ(run("explode", "", {0}), "");
    const auto after = snapshot();
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [o, values] : before)
        EXPECT_EQ(std::memcmp(values.data(), after.at(o).data(), sizeof values), 0)
            << o->name() << " is not back in place";

    // Reset sets 0%.
    ASSERT_EQ(run("explode", "", {60}), "");
    ASSERT_TRUE(tapPart("CW-2311 Motor Housing"));
    ASSERT_TRUE(tapControl("SelectBtn"));
    rc().ResetViewer();
    t.frames(2);
    EXPECT_EQ(explode().target(), 0.0f);
    const auto reset = snapshot();
    for (const auto& [o, values] : before)
        EXPECT_EQ(std::memcmp(values.data(), reset.at(o).data(), sizeof values), 0)
            << o->name() << " is not back after Reset";
}

// The tray's slider explodes as it is dragged, and the button opens it at half.
TEST_F(Tools, TheTraysButtonOpensTheSliderAndExplodesSmoothly) {
    open(std::make_shared<Machine>(0, "cratewise.glb", "Cratewise", 2));
    EXPECT_EQ(GameObject::find("ExplodeSlider"), nullptr) << "closed until the button opens it";
    ASSERT_TRUE(tapControl("ExplodeButton"));
    ASSERT_NE(GameObject::find("ExplodeSlider"), nullptr);
    EXPECT_LT(explode().amount(), 0.5f) << "it moves apart over a few frames";
    t.frames(30);
    EXPECT_FLOAT_EQ(explode().amount(), ToolsTray::kOpenAmount);
    EXPECT_EQ(GameObject::find("ExplodePanel/Percent")->getComponent<engine::Text>()->text, "50%");
    GameObject::find("ExplodeSlider")->getComponent<engine::Slider>()->setValue(80.0f);
    t.frames(1);
    EXPECT_FLOAT_EQ(explode().amount(), 0.8f);
}

// A double tap on a part selects it and flies there: the selection fills at least 60% of the
// shorter side, centred within 10%, and the camera turns about its centre; Fit goes back to the
// whole model. Nothing is isolated or hidden.
TEST_F(Tools, ADoubleTapOnAPartFramesItAndTheOrbitTurnsAboutItsCentre) {
    open(std::make_shared<Machine>(0, "cratewise.glb", "Cratewise", 2));
    t.frames(3);
    GameObject* model = displayed();
    const std::size_t shownBefore = model->getComponentsInChildren<engine::MeshRenderer>().size();
    GameObject* part = PartLocator::find("CW-5000 Control Cabinet");
    ASSERT_NE(part, nullptr);
    t.frames(3);
    const auto p = PartLocator::visiblePoint(*part);
    ASSERT_TRUE(p);
    engine::InputInjector::pointerMove(*p);
    engine::InputInjector::pointerDown(*p, 0);
    t.frames(1);
    engine::InputInjector::pointerUp(*p, 0);
    t.frames(3);
    engine::InputInjector::pointerDown(*p, 0);
    t.frames(1);
    engine::InputInjector::pointerUp(*p, 0);
    t.frames(40);  // 0.4 s and a little
    EXPECT_EQ(cardName(), "CW-5000 Control Cabinet");
    EXPECT_TRUE(log.contains("[ClickEvent] Focus on CW-5000 Control Cabinet"));
    EXPECT_FALSE(orbit().animating());
    ASSERT_TRUE(orbit().focused());
    const auto selectedOnScreen = [&] {
        engine::Camera* camera = engine::Camera::main();
        const glm::vec2 screen = engine::Camera::screenSize();
        glm::vec2 lo(1e30f), hi(-1e30f);
        engine::Bounds box;
        for (auto* r : part->getComponentsInChildren<engine::MeshRenderer>()) {
            const engine::Bounds b = r->bounds();
            box.encapsulate(b);
            for (int c = 0; c < 8; ++c) {
                const glm::vec3 s = camera->worldToScreenPoint(
                    {(c & 1) ? b.max.x : b.min.x, (c & 2) ? b.max.y : b.min.y, (c & 4) ? b.max.z : b.min.z}, screen);
                lo = glm::min(lo, glm::vec2(s));
                hi = glm::max(hi, glm::vec2(s));
            }
        }
        const glm::vec2 size = hi - lo;
        return std::make_tuple(std::max(size.x, size.y) / std::min(screen.x, screen.y),
                               glm::abs((lo + hi) * 0.5f - screen * 0.5f) / screen, box);
    };
    const auto [share, off, box] = selectedOnScreen();
    EXPECT_GE(share, 0.6f);
    EXPECT_LE(off.x, 0.1f);
    EXPECT_LE(off.y, 0.1f);
    EXPECT_LT(glm::distance(GameObject::find("CameraPoint")->transform().position(), box.center()),
              1e-3f * glm::length(box.size()))
        << "the orbit turns about the part's centre";
    EXPECT_EQ(displayed(), model) << "nothing isolated";
    EXPECT_EQ(model->getComponentsInChildren<engine::MeshRenderer>().size(), shownBefore) << "nothing hidden";

    ASSERT_TRUE(tapControl("FitButton"));
    t.frames(30);
    EXPECT_FALSE(orbit().focused());
    EXPECT_GE(onScreen().share, 0.6f);
    EXPECT_LE(onScreen().offCentre.x, 0.1f);

    // The card's button and the script command fly there too.
    ASSERT_TRUE(tapControl("FocusButton"));
    t.frames(30);
    EXPECT_TRUE(orbit().focused());
    EXPECT_EQ(run("focus", "CW-7000 Crate"), "");
    t.frames(30);
    EXPECT_EQ(cardName(), "CW-7000 Crate");
    EXPECT_EQ(run("focus", "No Such Part"), "no active part \"No Such Part\"");
}
