#pragma once

#include <memory>

#include "app/main/LaunchOptions.h"

namespace engine {
class Engine;
class Platform;
}  // namespace engine

// The program: picks the backend, sets up the engine with its modules and the app's content,
// and runs the first scene until the app quits, the frames run out or the script ends.
class PartsViewApp {
public:
    explicit PartsViewApp(LaunchOptions options);
    ~PartsViewApp();

    // Returns the process exit status.
    int run();

private:
    bool setUp(std::string& error);

    LaunchOptions options_;
    std::unique_ptr<engine::Platform> platform_;
    std::unique_ptr<engine::Engine> engine_;
};
