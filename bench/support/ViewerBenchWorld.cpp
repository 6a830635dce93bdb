/*
 * Sets up a world for the viewer benches and fills it with generated models. Both constructors
 * build the bench engine first and then share populate(), which adds the store and the camera;
 * they differ only in who owns the platform. Models are generated in memory, loaded as a bundle
 * and instantiated.
 */
#include "bench/support/ViewerBenchWorld.h"

#include <filesystem>
#include <stdexcept>

#include "app/core/SaveData.h"
#include "app/main/AppComponents.h"
#include "engine/assets/bundle/ModelBundle.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/render/Camera.h"
#include "tools/modelgen/ModelGenerator.h"

using engine::GameObject;

namespace {

engine::PlatformOptions headlessOptions(const std::string& folderName) {
    // Nothing here empties the folder, so worlds given the same name share its contents.
    engine::PlatformOptions po;
    po.dataFolder = std::filesystem::temp_directory_path() / folderName;
    po.useSystemKeyStore = false;
    return po;
}

}  // namespace

// The engine borrows the headless platform, so headless_ must stay declared before bench_.
ViewerBenchWorld::ViewerBenchWorld(const std::string& folderName, const engine::ModuleSet::Options& modules)
    : headless_(std::make_unique<engine::HeadlessPlatform>(headlessOptions(folderName))),
      bench_(std::make_unique<BenchEngine>(*headless_, modules)) {
    populate();
}

ViewerBenchWorld::ViewerBenchWorld(engine::Platform& platform, const engine::ModuleSet::Options& modules)
    : bench_(std::make_unique<BenchEngine>(platform, modules)) {
    populate();
}

ViewerBenchWorld::~ViewerBenchWorld() { bench_.reset(); }

void ViewerBenchWorld::populate() {
    engine::Resources::setRoot(PARTSVIEW_SOURCE_DIR "/assets");
    registerAppComponents();
    GameObject::create("SaveData").addComponent<SaveData>();
    GameObject& camera = GameObject::create("Main Camera");
    camera_ = &camera.addComponent<engine::Camera>();
    // A starting value: BenchEngine::view replaces it with four box diagonals.
    camera_->farClipPlane = 5000.0f;
}

std::unique_ptr<engine::ModelBundle> ViewerBenchWorld::generated(int parts, long long triangles) {
    tools::ModelGenerator::Settings settings;
    settings.parts = parts;
    settings.triangles = triangles;
    settings.partsPerAssembly = 10;
    settings.assembliesPerModule = 200;
    engine::ModelBundle::LoadError error;
    auto bundle = engine::ModelBundle::loadFromMemory(tools::ModelGenerator::generate(settings), error);
    // Throws with the loader's text, so callers never get a null bundle.
    if (!bundle) throw std::runtime_error(error.text);
    return bundle;
}

GameObject& ViewerBenchWorld::placeGenerated(int parts, long long triangles) {
    auto bundle = generated(parts, triangles);
    GameObject& placed = GameObject::instantiate(bundle->mainObject());
    // Instantiation comes before unload, while the bundle's main object can still be copied.
    placed.setName("machine");
    bundle->unload();  // the placed copy keeps the data it shares
    return placed;
}
