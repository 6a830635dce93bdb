/*
 * Starts the program from its options, runs it in one of three ways and takes it down in a fixed
 * order. run() calls setUp, which has makePlatform lock the data folder and open the backend, then
 * builds the engine, its modules and the kept session, and loads the first scene. After that a
 * script, a screenshot run or the normal loop decides the exit status. Much of the order matters:
 * the lock comes before the folder's files, the platform before the engine, and the session before
 * the first scene.
 */
#include "app/main/PartsViewApp.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "BuildSettings.h"
#include "app/core/AppConfig.h"
#include "app/core/Language.h"
#include "app/core/TextSize.h"
#include "app/main/AppComponents.h"
#include "app/main/LowMemoryResponder.h"
#include "app/main/SessionKeeper.h"
#include "app/viewer/PartLocator.h"
#include "app/viewer/tools/ToolCommands.h"
#include "engine/assets/cache/BundleCache.h"
#include "engine/automation/ModuleSet.h"
#include "engine/automation/ScriptRunner.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/net/NetModule.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/RenderModule.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiModule.h"

namespace {

// Used by --screenshot when --frames is not given.
constexpr long kDefaultScreenshotFrames = 60;

}  // namespace

// The ".." is folded in the text of the path, without asking the disk: a program in /opt/pv/bin
// gives /opt/pv/share/partsview/assets.
std::filesystem::path PartsViewApp::defaultAssetsFolder() {
    return (engine::PlatformBase::programFolder() / ".." / "share" / "partsview" / "assets").lexically_normal();
}

PartsViewApp::PartsViewApp(LaunchOptions options) : options_(std::move(options)) {}

// session_ is null when setUp stopped before making it, so a start that failed early, or found the
// folder taken, leaves the kept session file alone. The resets are explicit because the engine has
// to go while the modules handed to it, session_ and memory_ among them, still exist. lock_ is
// released only after this body, when the members are destroyed.
PartsViewApp::~PartsViewApp() {
    // Reaching here is a clean end (the user quit, or the run's frames or script ended); a
    // system's kill of the paused app never does, and leaves the kept session for the next start.
    if (session_) session_->quit();
    engine_.reset();  // scene teardown may still use the platform
    modules_.reset();  // GL objects go before the context
    platform_.reset();
    // Last, so that lines logged during the teardown above can still reach the file.
    engine::Log::closeFile();
}

bool PartsViewApp::setUp(std::string& error) {
    // Comes first because the cache limit and the CA file below are read from
    // AppConfig::current().
    AppConfig::current() = options_.config;

    if (!makePlatform(error)) return false;
    engine::Log::setFile(platform_->dataFolder() / "partsview.log");
    // makePlatform only notes the reason, since the log file is not set until it has returned.
    if (!unlockedBecause_.empty()) engine::Log::line("[PartsView] Running without the data folder's lock: " + unlockedBecause_ + ".");
    engine::BundleCache::setSharedFolder(platform_->dataFolder() / "bundle-cache");
    engine::BundleCache::shared().setLimit(AppConfig::current().bundleCacheLimit);

    std::filesystem::path assets = options_.assetsDir.empty() ? defaultAssetsFolder() : std::filesystem::path(options_.assetsDir);
    if (!std::filesystem::is_directory(assets / "scenes")) {
        error = "no scene content at " + assets.string() + " (--assets DIR)";
        return false;
    }
    engine::Resources::setRoot(assets);
    engine::Log::line("[PartsView] Scene content from " + assets.string());
    // Has to come before loadScene, as scene files name these component types.
    registerAppComponents();
    Language::startUp(options_.language);
    TextSize::startUp(options_.textScale);

    engine::EngineOptions eo;
    eo.scenesFolder = assets / "scenes";
    // Scripts and headless runs get a fake clock, so they replay the same way every time.
    eo.fixedClock = !options_.script.empty() || options_.backend == LaunchOptions::Backend::Headless;
    eo.paceToRealTime = eo.fixedClock;  // downloads and the back end still take real time
    engine_ = std::make_unique<engine::Engine>(*platform_, eo);
    engine::ModuleSet::Options modules = engine::ModuleSet::all();
    modules.caFile = AppConfig::current().caFile;
    modules_ = std::make_unique<engine::ModuleSet>(*engine_, *platform_, modules);
    // The selection ring in the app's own colour.
    if (engine::RenderModule* render = modules_->render()) render->style().ringOuter = engine::Theme::current().selection;
    // Tested before session_ exists, so a mistyped --scene ends the start without the destructor's
    // quit() deleting what was kept.
    if (!engine_->sceneExists(options_.firstScene)) {
        error = "there is no scene named " + options_.firstScene;
        return false;
    }
    // Added and restored before loadScene, so that the kept content is already waiting when the
    // first scene has loaded.
    session_ = std::make_unique<SessionKeeper>(platform_->dataFolder());
    engine_->addModule(*session_);
    session_->restore();
    memory_ = std::make_unique<LowMemoryResponder>();
    engine_->addModule(*memory_);
    engine_->loadScene(options_.firstScene);
    return true;
}

// On false, error holds the reason, except when another instance has the lock: then
// alreadyRunning_ is set and error stays empty, which is how run() tells the two apart.
bool PartsViewApp::makePlatform(std::string& error) {
    engine::PlatformOptions po;
    po.dataFolder = options_.dataDir.empty() ? engine::PlatformBase::defaultDataFolder() : std::filesystem::path(options_.dataDir);
    if (!engine::PlatformBase::prepareDataFolder(po.dataFolder, error)) return false;
    // Before anything reads or writes the folder: a second instance leaves it as it is.
    switch (lock_.take(po.dataFolder, &error)) {
        case DataFolderLock::Result::Taken:
            break;
        case DataFolderLock::Result::Unavailable:
            // A read-only folder is no failure, so the text moves out of error and the start goes
            // on without a lock.
            unlockedBecause_ = error;
            error.clear();
            break;
        case DataFolderLock::Result::HeldElsewhere:
            alreadyRunning_ = true;
            return false;
        case DataFolderLock::Result::Failed:
            return false;
    }
    po.offline = options_.offline;
    // A person's desktop session has a key store; automated runs keep the key in a user-only file.
    po.useSystemKeyStore = options_.backend == LaunchOptions::Backend::Window;
    po.density = options_.density;
    po.insets = engine::ScreenInsets{options_.insets[0], options_.insets[1], options_.insets[2], options_.insets[3]};
    po.keyboardHeight = options_.keyboardHeight;
    po.desktopWindow = options_.desktopWindow;
    // The screen starts as given: a phone then turns to its first scene; a tablet or a window stays.
    const bool landscapeScreen = options_.screenWidth > options_.screenHeight;
    // A square screen counts as portrait, and so does no size at all, as 0 is not greater than 0.
    const auto given = landscapeScreen ? engine::Orientation::Landscape : engine::Orientation::Portrait;
    if (options_.backend == LaunchOptions::Backend::Headless) {
        auto headless = std::make_unique<engine::HeadlessPlatform>(po);
        // With --screen 1280x720 the size is set as 720x1280 and then turned to landscape. The SDL
        // branch below passes 1280 and 720 as they are, with the orientation beside them.
        if (options_.screenWidth > 0) {  // the platform keeps its portrait size and turns it
            headless->setScreenSize(landscapeScreen ? glm::ivec2(options_.screenHeight, options_.screenWidth)
                                                    : glm::ivec2(options_.screenWidth, options_.screenHeight));
            headless->setOrientation(given);
        }
        platform_ = std::move(headless);
        return true;
    }
    engine::SdlPlatformOptions so;
    so.base = po;
    so.gles = options_.gles;
    if (options_.screenWidth > 0) {
        so.width = options_.screenWidth;
        so.height = options_.screenHeight;
        so.orientation = given;
    }
    so.offscreen = options_.backend == LaunchOptions::Backend::Offscreen;
    try {
        platform_ = std::make_unique<engine::SdlPlatform>(so);
    } catch (const std::exception& e) {
        error = std::string("no window could be opened: ") + e.what() +
                (so.offscreen ? "" : " (without a display, try --offscreen or --headless)");
        return false;
    }
    return true;
}

// Returns 2 when the script cannot be read or parsed; otherwise the runner's own result becomes
// the exit status.
int PartsViewApp::runScript() {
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
    engine::ScriptRunner::Hooks hooks;
    hooks.screenPoint = [](engine::GameObject& o) { return engine::UiModule::screenCenterOf(o); };
    hooks.shownText = [](engine::GameObject& o) { return engine::UiModule::displayedText(o); };
    hooks.partPoint = [](const std::string& name) {
        engine::ScriptRunner::Hooks::PartPoint out;
        if (engine::GameObject* part = PartLocator::find(name)) {
            out.exists = true;
            out.point = PartLocator::visiblePoint(*part);
        }
        return out;
    };
    hooks.tool = [](const std::string& command, const std::string& rest, const std::vector<double>& numbers) {
        return ToolCommands::run(command, rest, numbers);
    };
    // Without a render module the screenshot hook stays unset. The captured pointer belongs to
    // modules_, which outlives the runner, a local of this method.
    if (engine::RenderModule* render = modules_ ? modules_->render() : nullptr) {
        hooks.screenshot = [render](const std::string& file, std::string& error) {
            if (render->screenshot(file)) return true;
            error = "could not write " + file;
            return false;
        };
    }
    engine::ScriptRunner runner(*engine_, hooks);
    return runner.run(*script);
}

int PartsViewApp::writeScreenshot() {
    // The frames run first so that there is something to capture: 60 by default, 5 with --frames
    // 5. The result of run is not used, so the status depends on the picture alone.
    engine_->run(static_cast<std::uint64_t>(options_.frames.value_or(kDefaultScreenshotFrames)));
    engine::RenderModule* render = modules_ ? modules_->render() : nullptr;
    if (!render || !render->screenshot(options_.screenshot)) {
        std::fprintf(stderr, "partsview: could not write the screenshot %s\n", options_.screenshot.c_str());
        return 1;
    }
    return 0;
}

int PartsViewApp::run() {
    std::string error;
    if (!setUp(error)) {
        if (alreadyRunning_) {
            // Logged on stderr only: the log file is the other instance's.
            engine::Log::line(kAlreadyRunning);
            return 1;
        }
        // Every other failure of the setup ends with 2, which keeps 1 for a folder that is already
        // in use.
        std::fprintf(stderr, "partsview: %s\n", error.c_str());
        return 2;
    }
    engine::Log::line(std::string("[PartsView] Version ") + build_settings::kVersion + " on the " +
                      platform_->backendName() + " backend, data folder " + platform_->dataFolder().string());

    // A script goes before a screenshot: with both options given, only the script runs.
    if (!options_.script.empty()) return runScript();
    if (!options_.screenshot.empty()) return writeScreenshot();

    // Left empty without --frames, which sets no limit on the run.
    std::optional<std::uint64_t> frames;
    if (options_.frames) frames = static_cast<std::uint64_t>(*options_.frames);
    return engine_->run(frames);
}
