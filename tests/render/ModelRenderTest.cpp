// Model bundles drawn as a person sees them: our own fixtures with known faces and the shared
// third-party glTF models, each placed like the viewer places a model and framed by a camera.

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/assets/bundle/ModelBundle.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "tests/render/RenderWorld.h"
#include "tools/modelgen/GlbBuilder.h"

using rendertest::maxDiff;
using rendertest::RenderWorld;
using rendertest::Rgb;

namespace {

// An empty scene with a camera at -Z looking along +Z and a light shining the same way, so a
// face turned to the camera is lit straight on.
const char* kStage = R"({"objects": [
  {"name": "Main Camera", "position": [0, 0, -6],
   "components": [{"type": "Camera", "fieldOfView": 40, "backgroundColor": "#000000"}]},
  {"name": "Sun", "components": [{"type": "Light", "ambientColor": "#303030"}]}
]})";

struct Face {
    glm::vec3 normal;  // outward, in the file's (glTF) axes
    glm::vec4 color;   // linear
};

// Six faces of six colours, named after the file's axes.
const Face kFaces[6] = {
    {{1, 0, 0}, {1, 0, 0, 1}},  // +X red
    {{-1, 0, 0}, {0, 1, 0, 1}}, // -X green
    {{0, 1, 0}, {0, 0, 1, 1}},  // +Y blue
    {{0, -1, 0}, {1, 1, 0, 1}}, // -Y yellow
    {{0, 0, 1}, {1, 0, 1, 1}},  // +Z magenta
    {{0, 0, -1}, {0, 1, 1, 1}}, // -Z cyan
};

// One single-sided quad per face, each its own mesh and material, facing out as glTF says
// (counter-clockwise seen from outside). Drawn inside out, the far faces would show instead.
std::vector<std::uint8_t> sixColourCube(const glm::vec3& rootScale = glm::vec3(1.0f)) {
    tools::GlbBuilder b;
    const int root = b.addNode("Cube", -1, glm::vec3(0.0f), -1, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), rootScale);
    for (const Face& f : kFaces) {
        const glm::vec3 u = std::abs(f.normal.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
        const glm::vec3 v = glm::cross(f.normal, u);  // u x v = n: counter-clockwise about n
        tools::MeshGeometry quad;
        for (glm::vec2 c : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)}) {
            quad.positions.push_back(0.5f * (f.normal + c.x * u + c.y * v));
            quad.normals.push_back(f.normal);
        }
        quad.indices = {0, 1, 2, 0, 2, 3};
        const int material = b.addMaterial("face", f.color, 0.0f, 1.0f);
        b.addNode("Face", root, glm::vec3(0.0f), b.addMesh("Face", quad, material));
    }
    return b.build();
}

// Which of the six colours a pixel shows: the face whose colour points the same way (lighting
// changes brightness, not hue), or -1 for the black background.
int faceShown(Rgb p) {
    const glm::vec3 c(static_cast<float>(p.r), static_cast<float>(p.g), static_cast<float>(p.b));
    if (glm::length(c) < 40.0f) return -1;
    int best = -1;
    float bestCos = 0.9f;  // within about 25 degrees of a face's hue
    for (int i = 0; i < 6; ++i) {
        const float cosine = glm::dot(glm::normalize(c), glm::normalize(glm::vec3(kFaces[i].color)));
        if (cosine > bestCos) {
            bestCos = cosine;
            best = i;
        }
    }
    return best;
}

// Places a copy of the bundle's main object at the origin, as the viewer does with its model.
engine::GameObject& place(const std::vector<std::uint8_t>& glb) {
    std::string error;
    auto bundle = engine::ModelBundle::loadFromMemory(glb, error);
    EXPECT_NE(bundle, nullptr) << error;
    engine::GameObject& copy = engine::GameObject::instantiate(bundle->mainObject());
    copy.transform().setPosition(glm::vec3(0.0f));
    return copy;
}

glm::vec2 screenCentre(const RenderWorld& w) { return glm::vec2(w.size) * 0.5f; }

}  // namespace

TEST(ModelRender, TheNearFaceOfACubeShowsItsOwnColour) {
    // The camera looks along +Z at the face whose outward normal is -Z in the file (the mirror
    // into the engine's axes flips X only), so cyan fills the middle of the screen.
    struct Case {
        const char* what;
        glm::vec3 scale;
        int nearFace;
    } cases[] = {
        {"as authored", glm::vec3(1.0f), 5},
        // A mirror along X leaves the -Z face in front; the faces' winding is reversed by it.
        {"mirrored by a negative X scale", glm::vec3(-1.0f, 1.0f, 1.0f), 5},
        // A mirror along Z brings the +Z face (magenta) to the front.
        {"mirrored by a negative Z scale", glm::vec3(1.0f, 1.0f, -1.0f), 4},
    };
    for (const Case& c : cases) {
        RenderWorld w(kStage);
        place(sixColourCube(c.scale));
        w.redraw(2);
        EXPECT_EQ(faceShown(w.at(screenCentre(w))), c.nearFace) << c.what;
        // The rim of the cube still shows the near face: a cube seen inside out shows the far
        // face in the middle and the side walls around it.
        EXPECT_EQ(faceShown(w.at(screenCentre(w) + glm::vec2(40.0f, 40.0f))), c.nearFace) << c.what;
    }
}
