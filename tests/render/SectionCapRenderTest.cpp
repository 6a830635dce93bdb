// Section planes as a person sees them: where a plane cuts a closed part, the cut is a solid
// face in the part's colour, darkened, with what lies inside it seen in its own colour; an open
// surface cut by a plane shows nothing that is not there; a selected cut part keeps its ring.

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "engine/assets/bundle/ModelBundle.h"
#include "engine/core/Resources.h"
#include "engine/render/Camera.h"
#include "engine/render/ClosedMeshes.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshData.h"
#include "engine/render/MeshRenderer.h"
#include "tests/render/RenderWorld.h"

using engine::Color;
using engine::GameObject;
using rendertest::maxDiff;
using rendertest::RenderWorld;
using rendertest::Rgb;

namespace {

// A camera at -Z looking along +Z, lit from the camera's side, on black.
const char* kStage = R"({"objects": [
  {"name": "Main Camera", "position": [0, 0, -6],
   "components": [{"type": "Camera", "fieldOfView": 40, "backgroundColor": "#000000"}]},
  {"name": "Sun", "components": [{"type": "Light", "ambientColor": "#303030"}]}
]})";

const Color kRed = Color::hex(0xE02020);
const Color kBlue = Color::hex(0x2050E0);

glm::vec2 onScreen(const RenderWorld& w, const glm::vec3& p) {
    const engine::Camera& cam = *engine::Camera::main();
    const glm::vec4 clip = cam.projectionMatrix(static_cast<float>(w.size.x) / static_cast<float>(w.size.y)) * cam.viewMatrix() *
                           glm::vec4(p, 1.0f);
    return (glm::vec2(clip) / clip.w * 0.5f + 0.5f) * glm::vec2(w.size);
}

GameObject& part(const std::string& name, engine::Mesh mesh, const Color& color, glm::vec3 at, float size,
                 const std::string& shader = "Standard") {
    GameObject& o = GameObject::create(name);
    o.transform().setPosition(at);
    o.transform().setLocalScale(glm::vec3(size));
    auto& r = o.addComponent<engine::MeshRenderer>();
    r.mesh = std::move(mesh);
    r.setSharedMaterial(std::make_shared<engine::Material>(shader, color));
    return o;
}

// The unit cube without its near (-Z) face: a cup open to the camera.
engine::Mesh cup() {
    const engine::MeshData& cube = *engine::Mesh::primitive("Cube").data();
    engine::MeshData d;
    d.positions = cube.positions;
    for (std::size_t t = 0; t + 2 < cube.indices.size(); t += 3) {
        bool near = true;
        for (int k = 0; k < 3; ++k) near = near && cube.positions[cube.indices[t + k]].z < -0.49f;
        if (!near) d.indices.insert(d.indices.end(), {cube.indices[t], cube.indices[t + 1], cube.indices[t + 2]});
    }
    return engine::Mesh::create(std::move(d));
}

bool reddish(Rgb p) { return p.r > 60 && p.g * 3 < p.r && p.b * 3 < p.r; }
bool bluish(Rgb p) { return p.b > 60 && p.r * 2 < p.b; }

// The plane z = at: what lies nearer the camera (z < at) is cut away.
void cutNearSide(RenderWorld& w, float at = 0.0f) {
    w.render->style().clipPlanes[0] = glm::vec4(0.0f, 0.0f, 1.0f, -at);
    w.render->style().clipPlaneCount = 1;
}

}  // namespace

// n x n red boxes, each with a blue box inside, cut through their middles by a plane facing the
// camera: each shows a red rim (its cut wall, darker than its lit face would be) around the blue
// cut of the box inside, not an empty shell. One pair is drawn part by part, a grid of 36 pairs
// from the batches.
TEST(SectionCapRender, ACutClosedBoxShowsItsCutFaceInItsDarkenedColourAndTheBoxInsideIt) {
    for (int n : {1, 6}) {
        SCOPED_TRACE(std::to_string(n * n) + " pairs");
        RenderWorld w(kStage);
        const float cell = 2.4f / static_cast<float>(n);
        std::vector<glm::vec3> centres;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const glm::vec3 c((static_cast<float>(i) - static_cast<float>(n - 1) * 0.5f) * cell,
                                  (static_cast<float>(j) - static_cast<float>(n - 1) * 0.5f) * cell, 0.0f);
                part("Outer", engine::Mesh::primitive("Cube"), kRed, c, cell * 0.8f);
                part("Inner", engine::Mesh::primitive("Cube"), kBlue, c, cell * 0.35f);
                centres.push_back(c);
            }
        w.redraw(3);
        const glm::vec3 probe = centres[centres.size() / 2];
        const glm::vec3 rim = probe + glm::vec3(cell * 0.3f, 0.0f, 0.0f);  // between the two boxes
        const Rgb litFace = w.at(onScreen(w, rim));
        ASSERT_TRUE(reddish(litFace)) << "uncut: the red box's near face " << litFace.r << "," << litFace.g << "," << litFace.b;

        cutNearSide(w);
        for (int frames : {1, 3}) {
            w.redraw(frames);
            w.keep("cut " + std::to_string(n));
            const Rgb wall = w.at(onScreen(w, rim)), inside = w.at(onScreen(w, probe));
            EXPECT_TRUE(reddish(wall)) << "the red box's cut face, not its empty inside: " << wall.r << "," << wall.g << "," << wall.b;
            EXPECT_LT(wall.r, litFace.r - 20) << "darker than the lit face";
            EXPECT_TRUE(bluish(inside)) << "the blue box inside: " << inside.r << "," << inside.g << "," << inside.b;
            const Rgb outside = w.at(onScreen(w, probe + glm::vec3(cell * 0.45f, 0.0f, 0.0f)));
            EXPECT_LE(maxDiff(outside, Rgb{0, 0, 0}), 3) << "between the boxes: the background";
        }
        if (n > 1) {
            EXPECT_EQ(w.render->gl()->meshBufferCount(), 0u) << "capped from the batches, no part drawn on its own";
        }

        // The plane past the boxes cuts them away whole: nothing left, no cap.
        cutNearSide(w, cell);
        w.redraw(2);
        EXPECT_LE(maxDiff(w.at(onScreen(w, rim)), Rgb{0, 0, 0}), 3);
        w.render->style().clipPlaneCount = 0;
    }
}

// Open surfaces enclose nothing, so a plane through them leaves no cap: a quad seen from behind
// (culled: nothing) and a cup open to the camera (its inside is culled too) stay invisible
// whether cut or not, and a cut quad seen from the front keeps its kept half only.
TEST(SectionCapRender, AnOpenSurfaceCutByAPlaneGetsNoCapAndLeavesNoStrayPixels) {
    struct Case {
        const char* what;
        engine::Mesh mesh;
        glm::quat turn;
    };
    const Case cases[] = {{"a quad from behind", engine::Mesh::primitive("Quad"), glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0))},
                          {"a cup open to the camera", cup(), glm::quat(1, 0, 0, 0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RenderWorld w(kStage);
        GameObject& o = part("Open", c.mesh, kRed, glm::vec3(0.0f), 2.0f);
        o.transform().setRotation(c.turn);
        for (float at : {0.0f, 0.5f}) {
            cutNearSide(w, at);
            w.redraw(2);
            w.keep(std::string(c.what) + " " + std::to_string(at));
            int lit = 0;
            for (int y = 0; y < w.size.y; y += 2)
                for (int x = 0; x < w.size.x; x += 2) {
                    const Rgb p = w.at(glm::vec2(x, y));
                    lit += p.r + p.g + p.b > 12 ? 1 : 0;
                }
            EXPECT_EQ(lit, 0) << "pixels where nothing should be";
        }
    }

    RenderWorld w(kStage);
    part("Quad", engine::Mesh::primitive("Quad"), kRed, glm::vec3(0.0f), 2.0f);
    w.render->style().clipPlanes[0] = glm::vec4(1.0f, 0.0f, 0.0f, 0.0f);  // keeps x >= 0
    w.render->style().clipPlaneCount = 1;
    w.redraw(2);
    EXPECT_TRUE(reddish(w.at(onScreen(w, glm::vec3(0.5f, 0.0f, 0.0f))))) << "the kept half";
    EXPECT_LE(maxDiff(w.at(onScreen(w, glm::vec3(-0.5f, 0.0f, 0.0f))), Rgb{0, 0, 0}), 3) << "the cut half: gone, no cap";
}

// A selected part (flat in the selection's colour, ringed) cut by a plane: its cut face is the
// selection's colour darkened, the blue box inside shows, and the ring stands around the cut
// part's outline.
TEST(SectionCapRender, ASelectedCutPartShowsItsRingAndItsCap) {
    RenderWorld w(kStage);
    w.render->style().ringOuter = Color::hex(0x1F5FAF);
    GameObject& outer = part("Outer", engine::Mesh::primitive("Cube"), kRed, glm::vec3(0.0f), 2.0f);
    part("Inner", engine::Mesh::primitive("Cube"), kBlue, glm::vec3(0.0f), 0.8f);
    auto& r = *outer.getComponent<engine::MeshRenderer>();
    r.material().setShader("Unlit/Color");  // the selection's look
    r.material().color = Color::hex(0xFFB000);
    r.highlight.outline = true;
    cutNearSide(w);
    w.redraw(3);
    w.keep("selected and cut");
    const Rgb cap = w.at(onScreen(w, glm::vec3(0.7f, 0.0f, 0.0f)));
    EXPECT_GT(cap.r, 60);
    EXPECT_LT(cap.r, 230) << "darker than the flat selection colour";
    EXPECT_GT(cap.r, cap.b * 3) << "amber: " << cap.r << "," << cap.g << "," << cap.b;
    EXPECT_GT(cap.g, cap.b) << "amber, not red";
    EXPECT_TRUE(bluish(w.at(onScreen(w, glm::vec3(0.0f))))) << "the box inside";
    // Below the cut box's lower edge (y = -1 on the plane), past the white band: the ring's blue.
    const glm::vec2 below = onScreen(w, glm::vec3(0.0f, -1.0f, 0.0f)) - glm::vec2(0.0f, 0.0065f * static_cast<float>(w.size.y));
    EXPECT_LE(maxDiff(w.at(below), Rgb{0x1F, 0x5F, 0xAF}), 3) << "the ring below the cut part";
    const glm::vec2 edge = onScreen(w, glm::vec3(0.0f, -1.0f, 0.0f)) - glm::vec2(0.0f, 0.002f * static_cast<float>(w.size.y));
    EXPECT_LE(maxDiff(w.at(edge), Rgb{255, 255, 255}), 3) << "the white band at the cut part's edge";
}

// The floor's soft shadow is never cut: a plane through it leaves it whole.
TEST(SectionCapRender, APlaneLeavesTheFloorShadowWhole) {
    RenderWorld w(kStage);
    part("Shadow", engine::Mesh::primitive("Quad"), Color{0.9f, 0.9f, 0.9f, 1.0f}, glm::vec3(0.0f), 3.0f, "Unlit/SoftSpot");
    w.render->style().clipPlanes[0] = glm::vec4(1.0f, 0.0f, 0.0f, 0.0f);
    w.render->style().clipPlaneCount = 1;
    w.redraw(2);
    for (float x : {-0.2f, 0.2f}) {
        const Rgb p = w.at(onScreen(w, glm::vec3(x, 0.0f, 0.0f)));
        EXPECT_GT(p.r, 100) << "at x " << x << ": " << p.r;
    }
}

// Which meshes get a cap: the closed ones (vertices split per face still count as one corner),
// not sheets or cups.
TEST(SectionCapRender, OnlyMeshesThatEncloseAVolumeCountAsClosed) {
    EXPECT_TRUE(engine::ClosedMeshes::encloses(*engine::Mesh::primitive("Cube").data()));
    EXPECT_TRUE(engine::ClosedMeshes::encloses(*engine::Mesh::primitive("Sphere").data()));
    EXPECT_FALSE(engine::ClosedMeshes::encloses(*engine::Mesh::primitive("Quad").data()));
    EXPECT_FALSE(engine::ClosedMeshes::encloses(*cup().data()));
}

// A real model (Cesium's red box, its faces' vertices split): cut through its middle, facing the
// camera, it shows a darker red cut face where its empty inside would be.
TEST(SectionCapRender, TheSharedBoxModelCutThroughItsMiddleShowsItsRedCap) {
    const std::filesystem::path file = std::filesystem::path(PV_GLTF_TESTDATA) / "Box.glb";
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "shared glTF models not found";
    RenderWorld w(kStage);
    engine::ModelBundle::LoadError error;
    auto bundle = engine::ModelBundle::loadFromFile(file, error);
    ASSERT_NE(bundle, nullptr) << error.text;
    GameObject& box = GameObject::instantiate(bundle->mainObject());
    box.transform().setPosition(glm::vec3(0.0f));
    box.transform().setLocalScale(glm::vec3(2.0f));
    w.redraw(2);
    const glm::vec2 centre = glm::vec2(w.size) * 0.5f;
    const Rgb face = w.at(centre);
    ASSERT_TRUE(reddish(face)) << "uncut: its red face";
    cutNearSide(w);
    w.redraw(2);
    w.keep("cut");
    const Rgb cap = w.at(centre);
    EXPECT_TRUE(reddish(cap)) << "its cut face, not its empty inside: " << cap.r << "," << cap.g << "," << cap.b;
    EXPECT_GT(maxDiff(cap, face), 10) << "flat and darker, not the lit face";
}
