// Model bundles drawn as a person sees them: our own fixtures with known faces and the shared
// third-party glTF models, each placed like the viewer places a model and framed by a camera.

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/assets/bundle/ModelBundle.h"
#include "engine/core/Resources.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshData.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderGroup.h"
#include "engine/render/StaticBatches.h"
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
    engine::ModelBundle::LoadError error;
    auto bundle = engine::ModelBundle::loadFromMemory(glb, error);
    EXPECT_NE(bundle, nullptr) << error.text;
    engine::GameObject& copy = engine::GameObject::instantiate(bundle->mainObject());
    copy.transform().setPosition(glm::vec3(0.0f));
    return copy;
}

glm::vec2 screenCentre(const RenderWorld& w) { return glm::vec2(w.size) * 0.5f; }

const std::filesystem::path kShared = PV_GLTF_TESTDATA;

// A shared model placed at the origin, as the viewer places it.
engine::GameObject& placeFile(const std::string& name) {
    engine::ModelBundle::LoadError error;
    auto bundle = engine::ModelBundle::loadFromFile(kShared / name, error);
    EXPECT_NE(bundle, nullptr) << name << ": " << error.text;
    engine::GameObject& copy = engine::GameObject::instantiate(bundle->mainObject());
    copy.transform().setPosition(glm::vec3(0.0f));
    return copy;
}

// Moves the camera so the whole model fills most of the screen, seen from the front (-Z),
// a little from above.
void frame(const engine::GameObject& model, glm::vec3 from = glm::vec3(0.0f, 0.35f, -1.0f)) {
    engine::Bounds box;
    for (auto* r : model.getComponentsInChildren<engine::MeshRenderer>()) box.encapsulate(r->bounds());
    engine::Camera* cam = engine::Camera::main();
    const float radius = std::max(glm::length(box.size()) * 0.5f, 1e-3f);
    const float distance = radius / std::sin(glm::radians(cam->fieldOfView * 0.5f)) * 1.05f;
    cam->nearClipPlane = distance * 0.01f;
    cam->farClipPlane = distance * 4.0f;
    auto& t = cam->gameObject().transform();
    t.setPosition(box.center() + glm::normalize(from) * distance);
    t.lookAt(box.center(), glm::vec3(0, 1, 0));
}

// Separate shapes on screen: groups of touching pixels for which `inside` holds, counted on a
// grid of 2 x 2 pixel cells so that anti-aliased seams do not split a shape. Specks under
// `minCells` cells (a few stray edge pixels) are not counted.
template <typename Inside>
int shapesOfColour(const RenderWorld& w, Inside inside, int minCells = 12) {
    const int gw = w.size.x / 2, gh = w.size.y / 2;
    std::vector<int> mark(static_cast<std::size_t>(gw * gh), 0);
    auto filled = [&](int x, int y) { return inside(w.at(glm::vec2(x * 2 + 1, y * 2 + 1))); };
    int count = 0;
    for (int y = 0; y < gh; ++y)
        for (int x = 0; x < gw; ++x) {
            if (mark[static_cast<std::size_t>(y * gw + x)] || !filled(x, y)) continue;
            int cells = 0;
            std::vector<glm::ivec2> stack{{x, y}};
            mark[static_cast<std::size_t>(y * gw + x)] = 1;
            while (!stack.empty()) {
                glm::ivec2 c = stack.back();
                stack.pop_back();
                ++cells;
                for (glm::ivec2 d : {glm::ivec2(1, 0), glm::ivec2(-1, 0), glm::ivec2(0, 1), glm::ivec2(0, -1)}) {
                    glm::ivec2 n = c + d;
                    if (n.x < 0 || n.y < 0 || n.x >= gw || n.y >= gh) continue;
                    auto& m = mark[static_cast<std::size_t>(n.y * gw + n.x)];
                    if (m || !filled(n.x, n.y)) continue;
                    m = 1;
                    stack.push_back(n);
                }
            }
            if (cells >= minCells) ++count;
        }
    return count;
}

// Shapes that stand apart from the black background.
int objectsOnScreen(const RenderWorld& w) {
    return shapesOfColour(w, [](Rgb p) { return p.r + p.g + p.b > 30; });
}

// The share of the screen the model covers (0..1).
double coverage(const RenderWorld& w) {
    int hits = 0, all = 0;
    for (int y = 0; y < w.size.y; y += 3)
        for (int x = 0; x < w.size.x; x += 3, ++all) {
            Rgb p = w.at(glm::vec2(x, y));
            hits += p.r + p.g + p.b > 30 ? 1 : 0;
        }
    return all ? static_cast<double>(hits) / all : 0.0;
}

#define REQUIRE_SHARED_MODELS() \
    if (!std::filesystem::exists(kShared / "Box.glb")) GTEST_SKIP() << "shared glTF models not found at " << kShared

}  // namespace

TEST(ModelRender, TheNearFaceOfACubeShowsItsOwnColour) {
    // The camera looks along +Z at the model's front, the face whose outward normal is +Z in
    // the file (the mirror into the engine's axes flips Z), so magenta fills the middle.
    struct Case {
        const char* what;
        glm::vec3 scale;
        int nearFace;
    } cases[] = {
        {"as authored", glm::vec3(1.0f), 4},
        // A mirror along X leaves the +Z face in front; the faces' winding is reversed by it.
        {"mirrored by a negative X scale", glm::vec3(-1.0f, 1.0f, 1.0f), 4},
        // A mirror along Z brings the -Z face (cyan) to the front.
        {"mirrored by a negative Z scale", glm::vec3(1.0f, 1.0f, -1.0f), 5},
    };
    for (const Case& c : cases) {
        RenderWorld w(kStage);
        place(sixColourCube(c.scale));
        w.redraw(2);
        w.keep(c.what);
        EXPECT_EQ(faceShown(w.at(screenCentre(w))), c.nearFace) << c.what;
        // The rim of the cube still shows the near face: a cube seen inside out shows the far
        // face in the middle and the side walls around it.
        EXPECT_EQ(faceShown(w.at(screenCentre(w) + glm::vec2(40.0f, 40.0f))), c.nearFace) << c.what;
    }
}

TEST(ModelRender, AFileWithSeveralTopLevelObjectsShowsThemAll) {
    REQUIRE_SHARED_MODELS();
    {
        // The fox's mesh node comes second, after its skeleton's root (which holds no mesh).
        RenderWorld w(kStage);
        engine::GameObject& model = placeFile("Fox.glb");
        ASSERT_EQ(model.childCount(), 1u);
        frame(model);
        w.redraw(2);
        w.keep("Fox");
        EXPECT_EQ(objectsOnScreen(w), 1);
        EXPECT_GT(coverage(w), 0.03);
    }
    {
        // Eight top-level objects under one model root. The file's own test: a board whose
        // cells show a green tick where faces, normals and mirroring come out right (and a red
        // cross where not), for a plain and a mirrored copy, front, back and sample: six ticks.
        RenderWorld w(kStage);
        engine::GameObject& model = placeFile("NegativeScaleTest.glb");
        ASSERT_EQ(model.childCount(), 1u);
        EXPECT_EQ(model.child(0).childCount(), 8u);
        frame(model, glm::vec3(0.0f, 0.0f, -1.0f));  // in front of the board
        engine::Camera::main()->gameObject().transform().lookAt(glm::vec3(0.0f), glm::vec3(0, 1, 0));
        engine::GameObject::find("Sun")->transform().setRotation(engine::Camera::main()->gameObject().transform().rotation());
        w.redraw(2);
        w.keep("NegativeScaleTest");
        auto green = [](Rgb p) { return p.g > 60 && p.g > 2 * p.r && p.g > 2 * p.b; };
        auto red = [](Rgb p) { return p.r > 60 && p.r > 2 * p.g && p.r > 2 * p.b; };
        EXPECT_EQ(shapesOfColour(w, green), 6);
        EXPECT_EQ(shapesOfColour(w, red), 0);
    }
}

TEST(ModelRender, EightyFourSkeletonsStandInOneModel) {
    REQUIRE_SHARED_MODELS();
    RenderWorld w(kStage);
    engine::GameObject& model = placeFile("RecursiveSkeletons.glb");
    ASSERT_EQ(model.childCount(), 1u);
    // 84 of the 88 top-level nodes hold a mesh: they stand under one model root, named after
    // the file's scene.
    EXPECT_EQ(model.child(0).childCount(), 84u);
    EXPECT_EQ(model.child(0).name(), "default");
    frame(model);
    w.redraw(2);
    w.keep("front");
    EXPECT_GT(coverage(w), 0.03);
    // Posed by their skins they stand apart in rows (from the front the rows overlap, so at
    // least two shapes); unposed, all 84 would lie in one place as one shape.
    EXPECT_GE(objectsOnScreen(w), 2);
}

TEST(ModelRender, PlacingTheModelUprightAtTheOriginKeepsTheFilesOwnTurnAndSize) {
    REQUIRE_SHARED_MODELS();
    // These roots turn a Z-up model upright (BoxTextured, VC) or scale it (Duck, VC): the
    // viewer's placement with no rotation must not undo that.
    for (const char* file : {"BoxTextured.glb", "VC.glb", "Duck.glb", "2CylinderEngine.glb"}) {
        RenderWorld w(kStage);
        engine::GameObject& main = placeFile(file);
        engine::GameObject& model = main.child(0);
        auto box = [&] {
            engine::Bounds b;
            for (auto* r : model.getComponentsInChildren<engine::MeshRenderer>()) b.encapsulate(r->bounds());
            return b;
        };
        const engine::Bounds before = box();
        model.transform().setPosition(glm::vec3(0.0f));
        model.transform().setRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        const engine::Bounds after = box();
        // 0.1 % of the size: float rounding of the composed transforms only.
        const float tolerance = glm::length(before.size()) * 1e-3f;
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(after.size()[axis], before.size()[axis], tolerance) << file << " axis " << axis;
        EXPECT_NEAR(glm::length(after.center() - before.center()), 0.0f, tolerance) << file;
    }
}

TEST(ModelRender, TexturesShowAsTheirFilesMeanThem) {
    REQUIRE_SHARED_MODELS();
    // Share of the screen in a hue a person names: BoxTextured's logo (blue water, green land)
    // needs its sampler's repeat, since its uv runs past 0..1; clamped, the faces turn grey.
    auto blue = [](Rgb p) { return p.b > 120 && p.b > p.r + 50; };
    auto green = [](Rgb p) { return p.g > 100 && p.g > p.r + 30 && p.g > p.b + 30; };
    auto yellow = [](Rgb p) { return p.r > 150 && p.g > 120 && p.b < p.g - 80; };
    struct Case {
        const char* file;
        std::function<bool(Rgb)> hue;
        double atLeast;  // share of the screen: the model covers about a third of it
    } cases[] = {
        {"BoxTextured.glb", blue, 0.04},
        {"BoxTextured.glb", green, 0.04},
        {"Duck.glb", yellow, 0.15},
    };
    for (const Case& c : cases) {
        RenderWorld w(kStage);
        frame(placeFile(c.file));
        w.redraw(2);
        w.keep(c.file);
        int hits = 0, all = 0;
        for (int y = 0; y < w.size.y; y += 3)
            for (int x = 0; x < w.size.x; x += 3, ++all) hits += c.hue(w.at(glm::vec2(x, y))) ? 1 : 0;
        EXPECT_GT(static_cast<double>(hits) / all, c.atLeast) << c.file;
    }
}

TEST(ModelRender, TheShadowLiesOnTheFloorFacingUpAndSoft) {
    // The viewer's shadow template, two units across, on a white background; seen from above
    // and from below the floor.
    for (bool fromAbove : {true, false}) {
        RenderWorld w(R"({"objects": [
          {"name": "Main Camera", "components": [{"type": "Camera", "fieldOfView": 40, "backgroundColor": "#FFFFFF"}]}
        ]})");
        auto tmpl = engine::Resources::loadTemplate("prefabs/ShadowSpot");
        ASSERT_NE(tmpl, nullptr);
        engine::GameObject& shadow = engine::GameObject::instantiate(*tmpl);
        shadow.transform().setPosition(glm::vec3(0.0f, -1.0f, 0.0f));
        shadow.transform().setLocalScale(glm::vec3(2.0f, 1.0f, 2.0f));
        auto& cam = engine::Camera::main()->gameObject().transform();
        cam.setPosition(glm::vec3(0.0f, fromAbove ? 5.0f : -7.0f, 0.1f));
        cam.lookAt(glm::vec3(0.0f, -1.0f, 0.0f), glm::vec3(0, 0, 1));
        w.redraw(2);
        w.keep(fromAbove ? "above" : "below");
        const glm::vec2 centre = glm::vec2(w.size) * 0.5f;
        const Rgb middle = w.at(centre);
        if (fromAbove) {
            // A clear dark spot in the middle (the template's 45 % grey-blue)...
            EXPECT_LT(middle.r, 200) << "no shadow seen from above";
            // ...fading to nothing towards its rim: half way out it is lighter, near the rim
            // (1.5 units of the 3-unit spot from the middle) almost the background.
            const float perUnit = static_cast<float>(w.size.y) / (2.0f * 6.0f * std::tan(glm::radians(20.0f)));
            const Rgb halfway = w.at(centre + glm::vec2(perUnit * 0.75f, 0.0f));
            const Rgb rim = w.at(centre + glm::vec2(perUnit * 1.4f, 0.0f));
            EXPECT_GT(halfway.r, middle.r + 10);
            EXPECT_GT(rim.r, 245);
        } else {
            // From below the floor the shadow is not drawn: it can never darken the model
            // between it and a camera under the floor.
            EXPECT_LE(maxDiff(middle, Rgb{255, 255, 255}), 2);
        }
    }
}

namespace {

// Where a world point lands on screen through the main camera (bottom-left origin).
glm::vec2 onScreen(const RenderWorld& w, const glm::vec3& p) {
    const engine::Camera& cam = *engine::Camera::main();
    const glm::vec4 clip = cam.projectionMatrix(static_cast<float>(w.size.x) / static_cast<float>(w.size.y)) * cam.viewMatrix() *
                           glm::vec4(p, 1.0f);
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    return (ndc * 0.5f + 0.5f) * glm::vec2(w.size);
}

// A board of 8 x 8 square parts facing the camera, red and blue in turn, each its own node
// sharing two meshes and two materials: enough parts to be drawn in batches.
std::vector<std::uint8_t> checkerBoard() {
    tools::GlbBuilder b;
    const int root = b.addNode("Board", -1);
    tools::MeshGeometry square;
    for (glm::vec2 c : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)}) {
        square.positions.push_back(glm::vec3(c * 0.1f, 0.0f));
        square.normals.push_back(glm::vec3(0, 0, 1));
    }
    square.indices = {0, 1, 2, 0, 2, 3};
    const int meshes[2] = {b.addMesh("Red", square, b.addMaterial("red", {1, 0, 0, 1}, 0.0f, 1.0f)),
                           b.addMesh("Blue", square, b.addMaterial("blue", {0, 0, 1, 1}, 0.0f, 1.0f))};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            b.addNode("Cell " + std::to_string(y * 8 + x), root, glm::vec3((static_cast<float>(x) - 3.5f) * 0.25f, (static_cast<float>(y) - 3.5f) * 0.25f, 0.0f),
                      meshes[(x + y) % 2]);
    return b.build();
}

// What a cell of the board shows: 'r', 'b', 'g' (the highlight) or '.' for the background.
char shownAt(const RenderWorld& w, const engine::GameObject& cell) {
    const Rgb p = w.at(onScreen(w, cell.transform().position()));
    if (p.r + p.g + p.b < 40) return '.';
    if (p.r > 2 * p.g && p.r > 2 * p.b) return 'r';
    if (p.b > 2 * p.r && p.b > 2 * p.g) return 'b';
    if (p.g > 2 * p.r && p.g > 2 * p.b) return 'g';
    return '?';
}

// The board's cells in the order they were made (row by row).
std::vector<engine::GameObject*> cellsOf(const engine::GameObject& board, bool includeInactive = false) {
    std::vector<engine::GameObject*> cells;
    for (auto* r : board.getComponentsInChildren<engine::MeshRenderer>(includeInactive)) cells.push_back(&r->gameObject());
    return cells;
}

// What shows at every cell against what `expected` says of each (kept as a picture for `when`).
void expectCells(RenderWorld& w, const std::vector<engine::GameObject*>& cells, const std::string& when,
                 const std::function<char(std::size_t)>& expected) {
    w.keep(when);
    std::string shown, wanted;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        shown += shownAt(w, *cells[i]);
        wanted += expected(i);
    }
    EXPECT_EQ(shown, wanted) << when;
}

}  // namespace

TEST(ModelRender, AManyPartModelIsDrawnInAFewCallsAndHighlightHideAndMovesStayExact) {
    RenderWorld w(kStage);
    engine::GameObject& board = place(checkerBoard());
    w.redraw(3);
    std::vector<engine::GameObject*> cells = cellsOf(board);
    ASSERT_EQ(cells.size(), 64u);
    auto expectBoard = [&](const std::string& when, std::function<char(std::size_t)> expected) { expectCells(w, cells, when, expected); };
    auto checker = [&](std::size_t i) { return (i % 8 + i / 8) % 2 ? 'b' : 'r'; };
    expectBoard("still", checker);
    // Two materials: one call each (the UI adds none here).
    EXPECT_LE(w.render->gl()->drawCalls(), 4u);

    // A highlighted part switches to the flat colour at once; a hidden one is gone; a moved
    // one shows where it went and leaves its place empty. The red corner cell (63) takes the
    // place of the hidden blue one (20), so red shows there.
    engine::MeshRenderer& highlighted = *cells[9]->getComponent<engine::MeshRenderer>();
    highlighted.material().setShader("Unlit/Color");
    highlighted.material().color = engine::Color::hex(0x00FF00);
    cells[20]->setActive(false);
    const glm::vec3 from = cells[63]->transform().position();
    cells[63]->transform().setPosition(cells[20]->transform().position());
    for (int frames : {1, 3}) {  // at once, and after the still parts settle
        w.redraw(frames);
        std::string label = "changed after " + std::to_string(frames);
        expectBoard(label, [&](std::size_t i) { return i == 9 ? 'g' : i == 20 || i == 63 ? 'r' : checker(i); });
        const Rgb vacated = w.at(onScreen(w, from));
        EXPECT_LT(vacated.r + vacated.g + vacated.b, 40) << label << ": the moved part still shows where it was";
    }
    // The flat highlight is drawn from the part's batch, and the red cell moved onto the red
    // cell's place it took is what that batch holds there: still the two batches' calls.
    EXPECT_LE(w.render->gl()->drawCalls(), 4u);

    // A copy of the whole board in place of the original (as undo brings back a view) is
    // drawn in a few calls from its first frame, the original's changes with it.
    engine::GameObject& copy = engine::GameObject::instantiate(board);
    board.setActive(false);
    w.redraw(1);
    cells = cellsOf(copy, true);
    ASSERT_EQ(cells.size(), 64u);
    expectBoard("copy", [&](std::size_t i) { return i == 9 ? 'g' : i == 20 || i == 63 ? 'r' : checker(i); });
    EXPECT_LE(w.render->gl()->drawCalls(), 8u);

    // Parts drawn one by one have buffers of their own beside the batches (here none: the
    // highlight stays in its batch); once all stand still in their batches, any such go.
    cells[9]->getComponent<engine::MeshRenderer>()->setSharedMaterials(cells[0]->getComponent<engine::MeshRenderer>()->sharedMaterials());
    cells[20]->setActive(true);
    cells[63]->transform().setPosition(from);
    w.redraw(3);
    expectBoard("restored", checker);
    // Collected every 120 frames (and on low memory): a buffer not drawn since the last time goes.
    w.render->gl()->collectGarbage();
    w.redraw(1);
    w.render->gl()->collectGarbage();
    EXPECT_EQ(w.render->gl()->meshBufferCount(), 0u);
}

// The draw state kept in the batches, as a person sees it: a selected group is flat and ringed
// as it would be drawn on its own, a group moved as a whole shows at its new place, and a
// cutting plane removes what lies on its far side, all without leaving the batches.
TEST(ModelRender, ASelectionAMovedGroupAndACutAreDrawnFromTheBatchesAsTheyLook) {
    RenderWorld w(kStage);
    w.render->style().ringOuter = engine::Color::hex(0x1F5FAF);
    engine::GameObject& board = place(checkerBoard());
    board.addComponent<engine::RenderGroup>();
    w.redraw(3);
    std::vector<engine::GameObject*> cells = cellsOf(board);
    ASSERT_EQ(cells.size(), 64u);
    auto board8 = [&](const std::string& when, std::function<char(std::size_t)> expected) { expectCells(w, cells, when, expected); };
    auto checker = [](std::size_t i) { return (i % 8 + i / 8) % 2 ? 'b' : 'r'; };
    const std::size_t still = w.render->gl()->drawCalls();

    // The bottom row selected as a group: flat green and ringed, from the batches at once.
    for (std::size_t i = 0; i < 8; ++i) {
        auto& r = *cells[i]->getComponent<engine::MeshRenderer>();
        r.material().setShader("Unlit/Color");
        r.material().color = engine::Color::hex(0x00FF00);
        r.highlight.outline = true;
    }
    w.redraw(1);
    board8("selected", [&](std::size_t i) { return i < 8 ? 'g' : checker(i); });
    EXPECT_LE(maxDiff(w.at(onScreen(w, cells[3]->transform().position())), Rgb{0, 255, 0}), 3) << "flat, unlit";
    // Below the row, past the white band: the ring's blue.
    const glm::vec2 below = onScreen(w, cells[3]->transform().position() - glm::vec3(0.0f, 0.1f, 0.0f)) -
                            glm::vec2(0.0f, 0.0065f * static_cast<float>(w.size.y));
    EXPECT_LE(maxDiff(w.at(below), Rgb{0x1F, 0x5F, 0xAF}), 3) << "the ring below the selected row";
    EXPECT_EQ(w.render->gl()->meshBufferCount(), 0u) << "no part drawn on its own";
    // The two batches once each, and the ring's silhouette and its 24 shifted copies.
    EXPECT_LE(w.render->gl()->drawCalls(), still + 25u * 2u);

    // The whole board moved one cell to the right: drawn where it went, nothing where it was.
    const glm::vec3 leftColumn = cells[8]->transform().position();
    board.transform().setPosition(glm::vec3(0.25f, 0.0f, 0.0f));
    for (int frames : {1, 3}) {
        w.redraw(frames);
        board8("moved after " + std::to_string(frames), [&](std::size_t i) { return i < 8 ? 'g' : checker(i); });
        const Rgb vacated = w.at(onScreen(w, leftColumn));
        EXPECT_LT(vacated.r + vacated.g + vacated.b, 40) << "the board's old left column is empty";
        EXPECT_EQ(w.render->gl()->meshBufferCount(), 0u) << "moved by its group's matrix, not drawn one by one";
    }

    // A plane through the board's middle keeps its right half (x >= 0.25, the moved middle).
    w.render->style().clipPlanes[0] = glm::vec4(1.0f, 0.0f, 0.0f, -0.25f);
    w.render->style().clipPlaneCount = 1;
    w.redraw(1);
    board8("cut", [&](std::size_t i) { return i % 8 < 4 ? '.' : i < 8 ? 'g' : checker(i); });
    w.render->style().clipPlaneCount = 0;
    w.redraw(1);
    board8("uncut", [&](std::size_t i) { return i < 8 ? 'g' : checker(i); });
}

// X-ray as a person sees it: of two cubes side by side, one is isolated (taken out of the model,
// moved to the middle and made larger, as the viewer refits it); the other stays as a faint grey
// ghost where it belongs beside it, not the background and not a solid cube.
TEST(ModelRender, AnIsolatedCubeStandsBesideItsNeighboursGhostWhereItBelongs) {
    RenderWorld w(kStage, engine::Orientation::Landscape);
    engine::GameObject& model = engine::GameObject::create("Model");
    auto cube = [&](const std::string& name, glm::vec3 at, engine::Color color) -> engine::GameObject& {
        engine::GameObject& o = engine::GameObject::create(name);
        o.setParent(&model, false);
        o.transform().setLocalPosition(at);
        o.transform().setLocalRotation(glm::quat(glm::vec3(0.4f, 0.6f, 0.0f)));
        auto& r = o.addComponent<engine::MeshRenderer>();
        r.mesh = engine::Mesh::primitive("Cube");
        r.setSharedMaterial(std::make_shared<engine::Material>("Standard", color));
        return o;
    };
    engine::GameObject& left = cube("Left", {-0.75f, 0.0f, 0.0f}, engine::Color::hex(0x2050E0));
    engine::GameObject& right = cube("Right", {0.75f, 0.0f, 0.0f}, engine::Color::hex(0xE02020));
    w.redraw(2);
    const glm::mat4 before = left.transform().localToWorld();

    // Isolated: the left cube alone at the origin, half as large again; the model switched off.
    left.setParent(nullptr, false);
    left.transform().setLocalPosition(glm::vec3(0.0f));
    left.transform().setLocalScale(glm::vec3(1.5f));
    model.setActive(false);
    w.redraw(2);
    const glm::vec3 ghostAt(2.25f, 0.0f, 0.0f);  // where the right cube belongs beside it now
    EXPECT_LT(maxDiff(w.at(onScreen(w, ghostAt)), Rgb{0, 0, 0}), 3) << "x-ray off: nothing there";

    w.render->style().ghostsOf = model.handle();
    w.render->style().ghostPlacement = left.transform().localToWorld() * glm::inverse(before);
    for (int frames : {1, 3}) {  // at once, and once its ghosts are baked
        w.redraw(frames);
        w.keep("xray after " + std::to_string(frames));
        const Rgb ghost = w.at(onScreen(w, ghostAt));
        EXPECT_GT(ghost.r, 12) << "a ghost, not the background";
        EXPECT_LT(ghost.r, 90) << "faint, not solid";
        EXPECT_LE(std::abs(ghost.r - ghost.b), 12) << "grey, not the cube's red";
        const Rgb solid = w.at(onScreen(w, glm::vec3(0.0f)));
        EXPECT_GT(solid.b, 2 * solid.r) << "the isolated cube solid in its blue";
    }
    (void)right;
    w.render->style().ghostsOf = {};
}

TEST(ModelRender, ALostContextDrawsTheBatchedModelAgainAsBefore) {
    // The GPU's buffers go with the context; the meshes' own data is all they are made from again.
    RenderWorld w(kStage);
    place(checkerBoard());
    w.redraw(3);
    const std::vector<std::uint8_t> before = w.pixels;
    rendertest::platform().simulateLifecycleEvent(engine::LifecycleEvent::ContextLost);
    w.redraw(3);
    ASSERT_EQ(w.pixels.size(), before.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < before.size(); ++i) differing += std::abs(int{before[i]} - int{w.pixels[i]}) > 2;
    EXPECT_EQ(differing, 0u);
    EXPECT_LE(w.render->gl()->drawCalls(), 4u) << "drawn from batches again";
}

TEST(ModelRender, PartsWithAndWithoutVertexColoursShareABatchEachInItsOwnColour) {
    // One material, 40 squares side by side: the first 20 without vertex colours (white), the
    // rest with green ones. The batch holds colours for all, so the first ones must get white.
    RenderWorld w(kStage);
    auto square = [](bool coloured) {
        engine::MeshData d;
        for (glm::vec2 c : {glm::vec2(-1, -1), glm::vec2(-1, 1), glm::vec2(1, 1), glm::vec2(1, -1)})
            d.positions.push_back(glm::vec3(c * 0.1f, 0.0f));
        d.indices = {0, 1, 2, 0, 2, 3};
        if (coloured) d.colors.assign(4, glm::vec4(0, 1, 0, 1));
        return engine::Mesh::create(std::move(d));
    };
    const engine::Mesh plain = square(false), green = square(true);
    auto material = std::make_shared<engine::Material>("Standard", engine::Color::hex(0xFFFFFF));
    material->roughness = 1.0f;
    engine::GameObject& holder = engine::GameObject::create("Squares");
    std::vector<engine::GameObject*> squares;
    for (int i = 0; i < 40; ++i) {
        engine::GameObject& s = engine::GameObject::create("Square " + std::to_string(i));
        s.setParent(&holder, false);
        s.transform().setPosition(glm::vec3((static_cast<float>(i % 8) - 3.5f) * 0.25f, (static_cast<float>(i / 8) - 2.0f) * 0.25f, 0.0f));
        auto& r = s.addComponent<engine::MeshRenderer>();
        r.mesh = i < 20 ? plain : green;
        r.setSharedMaterial(material);
        squares.push_back(&s);
    }
    w.redraw(3);
    EXPECT_LE(w.render->gl()->drawCalls(), 2u) << "one batch";
    std::string shown, wanted;
    for (std::size_t i = 0; i < squares.size(); ++i) {
        const Rgb p = w.at(onScreen(w, squares[i]->transform().position()));
        shown += p.g > 2 * p.r + 20 ? 'g' : std::abs(p.r - p.g) < 12 && p.r > 80 ? 'w' : '?';
        wanted += i < 20 ? 'w' : 'g';
    }
    EXPECT_EQ(shown, wanted);
}

// A batch numbers its parts in 16 bits, so a look with more than 65,536 parts goes on in a second
// batch: each part keeps its own state there. Of 70,000 parts of one material (all but two too
// small to see), part 70,000 is selected: it alone turns flat green, and part 4,464, which has
// the same number within its batch, stays as it was.
TEST(ModelRender, PartsPastTheSixteenBitNumbersOfABatchKeepTheirOwnState) {
    RenderWorld w(kStage);
    constexpr std::size_t kCount = 70000, kLast = kCount - 1, kTwin = kLast - engine::StaticBatches::kMaxPartsPerBatch;
    auto material = std::make_shared<engine::Material>("Standard", engine::Color::hex(0xE02020));
    engine::GameObject& model = engine::GameObject::create("Model");
    std::vector<engine::GameObject*> parts;
    parts.reserve(kCount);
    for (std::size_t i = 0; i < kCount; ++i) {
        engine::MeshData quad;  // a mesh of its own each: parts are told apart by mesh and place
        quad.positions = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
        quad.indices = {0, 2, 1, 0, 3, 2};
        engine::GameObject& o = engine::GameObject::create("Part");
        o.setParent(&model, false);
        const bool shown = i == kLast || i == kTwin;
        o.transform().setLocalPosition(shown ? glm::vec3(i == kLast ? 0.8f : -0.8f, 0.0f, 0.0f) : glm::vec3(0.0f, -1.8f, 0.0f));
        o.transform().setLocalScale(glm::vec3(shown ? 1.2f : 1e-4f));
        auto& r = o.addComponent<engine::MeshRenderer>();
        r.mesh = engine::Mesh::create(std::move(quad));
        r.setSharedMaterial(material);
        parts.push_back(&o);
    }
    w.redraw(2);
    ASSERT_EQ(w.render->gl()->sceneBatches().batchCount(), 2u) << "one look, split at 65,536 parts";
    const Rgb twinBefore = w.at(onScreen(w, parts[kTwin]->transform().position()));
    const Rgb lastBefore = w.at(onScreen(w, parts[kLast]->transform().position()));
    ASSERT_GT(lastBefore.r, 2 * lastBefore.g + 20) << "part 70,000 shows lit red";
    ASSERT_LE(maxDiff(twinBefore, lastBefore), 6) << "both alike before";

    auto& selected = *parts[kLast]->getComponent<engine::MeshRenderer>();
    selected.material().setShader("Unlit/Color");
    selected.material().color = engine::Color::hex(0x00FF00);
    w.redraw(1);
    w.keep("selected");
    EXPECT_LE(maxDiff(w.at(onScreen(w, parts[kLast]->transform().position())), Rgb{0, 255, 0}), 3) << "part 70,000 flat green";
    EXPECT_LE(maxDiff(w.at(onScreen(w, parts[kTwin]->transform().position())), twinBefore), 2) << "its twin in the first batch unchanged";
    EXPECT_EQ(w.render->gl()->meshBufferCount(), 0u) << "drawn from its batch";
}
