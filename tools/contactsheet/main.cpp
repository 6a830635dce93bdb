// contactsheet: draws model bundles the way the viewer shows them (its gradient, light, 70-unit
// fit, camera from the front and a little above, the soft shadow under the model) and puts
// them side by side, each with its file name, on one PNG.
//
//   contactsheet --assets DIR OUT.png MODEL...
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <stb/stb_image_write.h>

#include "engine/assets/bundle/ModelBundle.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneFile.h"
#include "engine/core/Bounds.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/RenderModule.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiComponents.h"
#include "engine/ui/UiModule.h"
#include "engine/platform/sdl/SdlPlatform.h"

namespace fs = std::filesystem;
using engine::GameObject;

namespace {

// Each model named on the command line goes through drawTile, which builds its own engine and
// stage, frames the model and reads back one square of pixels. main copies that square into a
// sheet buffer held in memory and writes the PNG once, after the last model. The engines share one
// offscreen platform whose surface is exactly one tile. main registers the component types and
// sets the resource root first, because the stage text names components by type and the shadow
// prefab has a relative path. A model that fails to load still gets a tile, with the reason in its
// label.
constexpr int kTile = 400;
constexpr int kColumns = 4;
constexpr float kViewSize = 70.0f;  // the viewer fits every model to this diagonal

// The viewer's stage: its camera settings and light, and a label along the bottom.
const char* kStage = R"({"objects": [
  {"name": "Main Camera", "components": [
    {"type": "Camera", "fieldOfView": 45, "clearFlags": "Gradient", "nearClipPlane": 0.05, "farClipPlane": 5000}]},
  {"name": "Directional Light", "rotation": [50, -30, 0], "components": [{"type": "Light"}]},
  {"name": "Canvas", "components": [{"type": "Canvas", "referenceResolution": [400, 400]}, {"type": "RectTransform"}], "children": [
    {"name": "Label", "components": [
      {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0], "anchoredPosition": [0, 6], "sizeDelta": [-12, 28]},
      {"type": "Text", "text": "", "fontSize": 18, "alignment": "MiddleCenter", "wrap": false}]}]}
]})";

// The result is a snapshot that does not follow later transform changes, so drawTile measures
// again after scaling.
engine::Bounds boundsOf(const GameObject& o) {
    engine::Bounds box;
    for (auto* r : o.getComponentsInChildren<engine::MeshRenderer>()) box.encapsulate(r->bounds());
    return box;
}

// Draws one model into `out` (kTile x kTile RGBA, rows top first); false when it cannot be loaded.
bool drawTile(engine::SdlPlatform& platform, const fs::path& file, std::vector<std::uint8_t>& out, std::string& note) {
    engine::EngineOptions eo;
    eo.fixedClock = true;
    engine::Engine eng(platform, eo);
    engine::RenderModule render(platform);
    engine::UiModule ui(platform, &render);
    eng.addModule(render);
    eng.addModule(ui);
    auto scene = engine::SceneFile::parse(kStage, "ContactSheet.json");
    // The stage has to be in the scene before the camera and label lookups below.
    eng.scene().beginLoad("ContactSheet");
    for (auto& r : scene.roots) eng.scene().addRoot(r);
    eng.scene().endLoad();

    engine::ModelBundle::LoadError error;
    auto bundle = engine::ModelBundle::loadFromFile(file, error);
    std::string label = file.filename().string();
    if (!bundle) {
        note = error.text;
        label += error.nothingToShow ? ": This model holds nothing to show" : ": cannot be read";
    } else {
        // As the viewer: the model (the main object's first child) alone, at the origin, fitted.
        GameObject& model = GameObject::instantiate(bundle->mainObject().child(0));
        // The copy is made before the bundle is unloaded. The pointer itself stays set, so the
        // return value at the end still means "loaded".
        bundle->unload();
        model.transform().setPosition(glm::vec3(0.0f));
        engine::Bounds box = boundsOf(model);
        const float size = glm::length(box.size());
        // A diagonal of 35 gives a factor of 2, one of 140 gives 0.5. Multiplying keeps any scale
        // the model came with. A zero or non-finite diagonal would make the factor useless, so
        // such a model keeps its size.
        if (size > 1e-6f && std::isfinite(size)) model.transform().setLocalScale(model.transform().localScale() * (kViewSize / size));
        box = boundsOf(model);
        // The shadow as the orbit camera lays it: under the model, sized to its footprint.
        if (auto shadowTemplate = engine::Resources::loadTemplate("prefabs/ShadowSpot")) {
            GameObject& shadow = GameObject::instantiate(*shadowTemplate);
            // A model whose bottom is at -20 gets its shadow at -35; one floating at +5 gets it at
            // -15, measured from the origin plane.
            shadow.transform().setPosition(glm::vec3(box.center().x, std::min(box.min.y, 0.0f) - 15.0f * kViewSize / 70.0f, box.center().z));
            const glm::vec3 s = shadow.transform().localScale();
            const float footprint = std::max(box.size().x, box.size().z);
            shadow.transform().setLocalScale(glm::vec3(s.x * footprint, s.y, s.z * footprint));
        }
        auto& camera = engine::Camera::main()->gameObject().transform();
        // 22.5 is half the stage camera's 45 degree field of view, so the two must change
        // together. A diagonal of 70 gives 35 / 0.383 * 1.1, about 101 units, which leaves a
        // margin around the model's bounding sphere.
        const float distance = glm::length(box.size()) * 0.5f / std::sin(glm::radians(22.5f)) * 1.1f;
        camera.setPosition(box.center() + glm::normalize(glm::vec3(0.35f, 0.45f, -1.0f)) * distance);
        camera.lookAt(box.center(), glm::vec3(0, 1, 0));
    }
    GameObject::find("Canvas/Label")->getComponent<engine::Text>()->text = label;
    glm::ivec2 size;
    for (int i = 0; i < 3; ++i) eng.runFrame();
    // A failed read replaces any load error already in the note.
    if (!render.readPixels(out, size) || size != glm::ivec2(kTile)) {
        note = "nothing was drawn";
        return false;
    }
    // False can come with a finished tile: the caller then counts a failure and still copies the
    // pixels.
    return bundle != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 4 || args[0] != "--assets") {
        std::fprintf(stderr, "usage: contactsheet --assets DIR OUT.png MODEL...\n");
        return 2;
    }
    engine::Log::setEcho(false);
    engine::Resources::setRoot(args[1]);
    engine::registerRenderComponents();
    engine::registerUiComponents();
    // The sheet's own small look: dark labels, never smaller than the app's text.
    engine::Theme look;
    look.textPrimary = engine::Color::hex(0x1B1F24);
    look.minTextSize = 28.0f;
    engine::Theme::use(look);
    const fs::path output = args[2];
    const std::vector<std::string> models(args.begin() + 3, args.end());

    engine::SdlPlatformOptions o;
    o.offscreen = true;
    o.width = kTile;
    o.height = kTile;
    o.base.dataFolder = fs::temp_directory_path() / "pv-contact-sheet";
    o.base.useSystemKeyStore = false;
    engine::SdlPlatform platform(o);

    const int rows = (static_cast<int>(models.size()) + kColumns - 1) / kColumns;
    const int width = kColumns * kTile;
    std::vector<std::uint8_t> sheet(static_cast<std::size_t>(width) * static_cast<std::size_t>(rows * kTile) * 4, 255);
    int failed = 0;
    for (std::size_t i = 0; i < models.size(); ++i) {
        std::vector<std::uint8_t> tile;
        std::string note;
        if (!drawTile(platform, models[i], tile, note)) {
            ++failed;
            std::fprintf(stderr, "%s: %s\n", models[i].c_str(), note.c_str());
        }
        if (tile.size() != static_cast<std::size_t>(kTile) * kTile * 4) continue;
        const int x0 = static_cast<int>(i) % kColumns * kTile, y0 = static_cast<int>(i) / kColumns * kTile;
        for (int y = 0; y < kTile; ++y)
            std::copy_n(&tile[static_cast<std::size_t>(y) * kTile * 4], kTile * 4,
                        &sheet[(static_cast<std::size_t>(y0 + y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x0)) * 4]);
    }
    if (!stbi_write_png(output.c_str(), width, rows * kTile, 4, sheet.data(), width * 4)) {
        std::fprintf(stderr, "cannot write %s\n", output.c_str());
        return 1;
    }
    std::printf("%s: %zu models, %d not shown\n", output.c_str(), models.size(), failed);
    return 0;
}
