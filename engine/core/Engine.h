#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/EngineModule.h"
#include "engine/core/Scene.h"

namespace engine {

class Platform;

// The script and log word for a life-cycle event ("pause", "resume", "low-memory", "lose-context").
const char* lifecycleName(LifecycleEvent event);

struct EngineOptions {
    std::filesystem::path scenesFolder;  // holds <SceneName>.json
    double fixedStep = 0.02;             // seconds per fixed step
    bool fixedClock = false;             // true: every frame lasts frameStep (scripts, tests)
    double frameStep = 1.0 / 60.0;
    double maxFrameDelta = 0.25;         // a long stall counts as this much, so fixed steps don't pile up
    // With the fixed clock: no frame ends before frameStep of real time has passed, so work that
    // takes real time (a download) sees as much of it as the app's clock says.
    bool paceToRealTime = false;
};

// The frame loop. One frame, in this order:
//  1. Apply a scene load requested during the previous frame: destroy what does not survive, build
//     the new scene's objects, run every creation hook of the new scene in file order.
//  2. Read the platform's events and injected input into this frame's snapshot; queue GUI events.
//  3. Start every component created since the last frame (creation order), before its first update.
//  4. Fixed steps while the accumulator holds one (a press or release of a frame without a step
//     is kept for the next step, which sees it once).
//  5. Per-frame updates (modules' beforeUpdates first: the UI handles pointer and keys there).
//  6. Routines whose wait is over.
//  7. Draw: 3D, then the UI.
//  8. GUI events: layout, each input event, repaint; onGUI runs once for each.
//  9. End of frame: routines waiting for it; flush the destroy queue.
class Engine {
public:
    Engine(Platform& platform, EngineOptions options);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& current();
    static bool exists();

    Platform& platform() { return platform_; }
    Scene& scene() { return *scene_; }
    const EngineOptions& options() const { return options_; }

    void addModule(EngineModule& module) { modules_.push_back(&module); }
    void removeModule(EngineModule& module);

    // Requests a scene; it replaces the current one at the start of the next frame.
    void loadScene(std::string name);
    const std::string& activeSceneName() const { return scene_->name(); }
    std::optional<std::string> pendingScene() const { return pendingScene_; }
    bool sceneExists(const std::string& name) const;

    void runFrame();
    // Runs frames until the platform is asked to quit or maxFrames have run; returns 0.
    int run(std::optional<std::uint64_t> maxFrames = std::nullopt);

private:
    void applySceneLoad();
    void advanceTime();

    Platform& platform_;
    EngineOptions options_;
    std::unique_ptr<Scene> scene_;
    std::vector<EngineModule*> modules_;
    std::optional<std::string> pendingScene_;
    double lastClock_ = -1.0;
    double accumulator_ = 0.0;
};

}  // namespace engine
