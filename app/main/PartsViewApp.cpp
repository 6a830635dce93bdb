#include "app/main/PartsViewApp.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "BuildSettings.h"
#include "app/core/AppConfig.h"
#include "app/main/AppComponents.h"
#include "engine/automation/ScriptRunner.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/platform/headless/HeadlessPlatform.h"

PartsViewApp::PartsViewApp(LaunchOptions options) : options_(std::move(options)) {}

PartsViewApp::~PartsViewApp() {
    engine_.reset();  // scene teardown may still use the platform
    platform_.reset();
    engine::Log::closeFile();
}

bool PartsViewApp::setUp(std::string& error) {
    AppConfig::current() = options_.config;

    engine::PlatformOptions po;
    po.dataFolder = options_.dataDir;
    po.offline = options_.offline;
    po.useSystemKeyStore = options_.backend == LaunchOptions::Backend::Window;
    switch (options_.backend) {
        case LaunchOptions::Backend::Headless:
            platform_ = std::make_unique<engine::HeadlessPlatform>(po);
            break;
        case LaunchOptions::Backend::Window:
        case LaunchOptions::Backend::Offscreen:
            error = "this build has no window backend yet; use --headless";
            return false;
    }
    engine::Log::setFile(platform_->dataFolder() / "partsview.log");

    std::filesystem::path assets = options_.assetsDir.empty() ? build_settings::kAssetsDir : options_.assetsDir;
    if (!std::filesystem::is_directory(assets / "scenes")) {
        error = "no scene content at " + assets.string() + " (--assets DIR)";
        return false;
    }
    engine::Resources::setRoot(assets);
    registerAppComponents();

    engine::EngineOptions eo;
    eo.scenesFolder = assets / "scenes";
    // Scripts and headless runs get a fake clock, so they replay the same way every time.
    eo.fixedClock = !options_.script.empty() || options_.backend == LaunchOptions::Backend::Headless;
    engine_ = std::make_unique<engine::Engine>(*platform_, eo);
    if (!engine_->sceneExists(options_.firstScene)) {
        error = "there is no scene named " + options_.firstScene;
        return false;
    }
    engine_->loadScene(options_.firstScene);
    return true;
}

int PartsViewApp::run() {
    std::string error;
    if (!setUp(error)) {
        std::fprintf(stderr, "partsview: %s\n", error.c_str());
        return 2;
    }
    engine::Log::line(std::string("[PartsView] Version ") + build_settings::kVersion + " on the " +
                      platform_->backendName() + " backend, data folder " + platform_->dataFolder().string());

    if (!options_.script.empty()) {
        std::ifstream in(options_.script);
        if (!in) {
            std::fprintf(stderr, "partsview: cannot read the script %s\n", options_.script.c_str());
            return 2;
        }
        std::stringstream text;
        text << in.rdbuf();
        std::string parseError;
        auto script = engine::Script::parse(text.str(), parseError);
        if (!script) {
            std::fprintf(stderr, "partsview: %s: %s\n", options_.script.c_str(), parseError.c_str());
            return 2;
        }
        engine::ScriptRunner runner(*engine_, {});
        return runner.run(*script);
    }

    std::optional<std::uint64_t> frames;
    if (options_.frames) frames = static_cast<std::uint64_t>(*options_.frames);
    return engine_->run(frames);
}
