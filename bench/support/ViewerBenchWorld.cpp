#include "bench/support/ViewerBenchWorld.h"

#include <filesystem>
#include <stdexcept>

#include "app/core/SaveData.h"
#include "app/main/AppComponents.h"
#include "engine/assets/bundle/ModelBundle.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/render/Camera.h"

using engine::GameObject;

ViewerBenchWorld::ViewerBenchWorld(const std::string& folderName, const engine::ModuleSet::Options& modules) {
    engine::Log::setEcho(false);
    engine::Log::setHistoryLimit(0);
    engine::PlatformOptions po;
    po.dataFolder = std::filesystem::temp_directory_path() / folderName;
    po.useSystemKeyStore = false;
    platform_ = std::make_unique<engine::HeadlessPlatform>(po);
    engine::EngineOptions eo;
    eo.fixedClock = true;
    engine_ = std::make_unique<engine::Engine>(*platform_, eo);
    modules_ = std::make_unique<engine::ModuleSet>(*engine_, *platform_, modules);
    engine::Resources::setRoot(PARTSVIEW_SOURCE_DIR "/assets");
    registerAppComponents();

    GameObject::create("SaveData").addComponent<SaveData>();
    GameObject& camera = GameObject::create("Main Camera");
    camera_ = &camera.addComponent<engine::Camera>();
    camera_->farClipPlane = 5000.0f;
}

ViewerBenchWorld::~ViewerBenchWorld() { engine_.reset(); }

GameObject& ViewerBenchWorld::placeGenerated(int parts, long long triangles) {
    tools::ModelGenerator::Settings settings;
    settings.parts = parts;
    settings.triangles = triangles;
    settings.partsPerAssembly = 10;
    settings.assembliesPerModule = 200;
    engine::ModelBundle::LoadError error;
    auto bundle = engine::ModelBundle::loadFromMemory(tools::ModelGenerator::generate(settings), error);
    if (!bundle) throw std::runtime_error(error.text);
    GameObject& placed = GameObject::instantiate(bundle->mainObject());
    placed.setName("machine");
    bundle->unload();  // the placed copy keeps the data it shares
    return placed;
}
