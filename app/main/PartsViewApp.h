#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "app/main/DataFolderLock.h"
#include "app/main/LaunchOptions.h"

namespace engine {
class Engine;
class ModuleSet;
class Platform;
}  // namespace engine

// The program: picks the backend, sets up the engine with its modules and the app's content,
// and runs the first scene until the app quits, the frames run out or the script ends.
class LowMemoryResponder;
class SessionKeeper;

class PartsViewApp {
public:
    explicit PartsViewApp(LaunchOptions options);
    ~PartsViewApp();

    static constexpr const char* kAlreadyRunning = "PartsView is already running on this data folder.";

    // Returns the process exit status: 1 when another instance owns the data folder.
    int run();

    // The scene content beside the program: <program folder>/../share/partsview/assets, the same
    // in the build tree and in an installed one.
    static std::filesystem::path defaultAssetsFolder();

private:
    bool setUp(std::string& error);
    bool makePlatform(std::string& error);
    int runScript();
    int writeScreenshot();

    LaunchOptions options_;
    DataFolderLock lock_;  // first in, last out: held while anything below may touch the folder
    bool alreadyRunning_ = false;
    std::string unlockedBecause_;
    std::unique_ptr<engine::Platform> platform_;
    // Outlive the engine: scene teardown may still cancel exchanges and remove colliders.
    std::unique_ptr<engine::ModuleSet> modules_;
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<SessionKeeper> session_;
    std::unique_ptr<LowMemoryResponder> memory_;
};
