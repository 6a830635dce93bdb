/*
 * Drives the program frame by frame around one scene, and keeps a process-wide pointer through
 * which code without a reference reaches the running engine. Each frame moves the clock, swaps in
 * a requested scene, gathers input, and then lets the scene and the modules act on it in a fixed
 * order. Clock time reaches the fixed steps through accumulator_, and a scene request waits in
 * pendingScene_ until a frame begins. Time and Input hold static state, which the constructor
 * resets so that a later engine starts afresh.
 */
#include "engine/core/Engine.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "engine/core/BackgroundJob.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/SceneFile.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/WorkerPool.h"
#include "engine/input/Input.h"
#include "engine/input/InputInjector.h"

namespace engine {
namespace {
Engine* s_current = nullptr;
}

Engine::Engine(Platform& platform, EngineOptions options)
    : platform_(platform), options_(std::move(options)), scene_(std::make_unique<Scene>()) {
    // Throwing here leaves s_current alone, and as the destructor of a half-built engine never
    // runs, the first engine stays registered.
    if (s_current) throw std::logic_error("only one engine may run at a time");
    s_current = this;
    Time::time_ = 0.0;
    Time::deltaTime_ = 0.0;
    Time::frameCount_ = 0;
    Time::fixedDeltaTime_ = options_.fixedStep;
    Time::inFixedStep_ = false;
    Input::reset();
    InputInjector::clear();
}

Engine::~Engine() {
    // Shutdown: everything is destroyed once more, survivors included, with their teardown hooks.
    scene_->flushDestroyQueue();
    scene_->destroyAll();
    // The scene goes before the wait below: a job dropped with its owner is cancelled, so work
    // that checks cancelled() can end early.
    scene_.reset();
    // Workers whose owners went with the scene end before the program does (they may still be
    // using the log or a library's state that static destruction would take away).
    if (!BackgroundJobs::waitForAll(std::chrono::seconds(10)) || !WorkerPool::shared().waitIdle(std::chrono::seconds(5)))
        Log::line("[Engine] A background job is still running at shutdown.");
    // Cleared last, so teardown hooks can still call current().
    s_current = nullptr;
}

Engine& Engine::current() {
    if (!s_current) throw std::logic_error("no engine is running");
    return *s_current;
}

bool Engine::exists() { return s_current != nullptr; }

void Engine::removeModule(EngineModule& module) {
    modules_.erase(std::remove(modules_.begin(), modules_.end(), &module), modules_.end());
}

// A second request before the next frame replaces the first.
void Engine::loadScene(std::string name) { pendingScene_ = std::move(name); }

bool Engine::sceneExists(const std::string& name) const {
    return std::filesystem::exists(options_.scenesFolder / (name + ".json"));
}

void Engine::applySceneLoad() {
    if (!pendingScene_) return;
    std::string name = *pendingScene_;
    // Cleared before the load, so a failed scene is not tried again every frame and a request made
    // by a creation hook waits for the next frame.
    pendingScene_.reset();
    auto file = options_.scenesFolder / (name + ".json");
    if (!std::filesystem::exists(file)) {
        Log::line("[SceneManager] There is no scene named " + name + " (" + file.string() + ").");
        return;
    }
    // The file is read in full before anything is destroyed, so on an error the current scene
    // keeps running.
    auto result = SceneFile::load(file);
    if (!result.ok()) {
        for (const auto& e : result.errors) Log::line("[SceneManager] " + e);
        Log::line("[SceneManager] Scene " + name + " was not loaded.");
        return;
    }
    scene_->destroyNonSurvivors();
    scene_->beginLoad(name);
    for (auto& root : result.roots) scene_->addRoot(root);
    scene_->endLoad();
    for (auto* m : modules_) m->sceneLoaded();
}

void Engine::advanceTime() {
    double dt;
    if (options_.fixedClock) {
        dt = options_.frameStep;
    } else {
        double now = platform_.clockSeconds();
        // A negative lastClock_ means no reading yet, so the first frame has no earlier time to
        // subtract.
        dt = lastClock_ < 0 ? options_.frameStep : now - lastClock_;
        lastClock_ = now;
        // A clock that steps back gives 0. With the defaults, a stall of 3 s adds 0.25 s, about 12
        // fixed steps instead of 150.
        dt = std::clamp(dt, 0.0, options_.maxFrameDelta);
    }
    if (Time::frameCount_ == 0) dt = std::min(dt, options_.frameStep);
    Time::deltaTime_ = dt;
    Time::time_ += dt;
    ++Time::frameCount_;
    accumulator_ += dt;
}

void Engine::runFrame() {
    const auto frameStart = std::chrono::steady_clock::now();
    advanceTime();

    applySceneLoad();  // 1

    InputState& input = Input::mutableState();  // 2
    input.beginFrame();
    platform_.pollEvents(input);
    for (LifecycleEvent e : platform_.takeLifecycleEvents()) {
        Log::line(std::string("[Engine] Life cycle: ") + lifecycleName(e));
        for (auto* m : modules_) m->lifecycle(e);
    }
    InputInjector::applyTo(input);
    // Latched after injection, so fixed steps see injected input as well.
    Input::latchForFixedStep();

    scene_->runStarts();  // 3

    // The small tolerance absorbs rounding: with frames of 1/60 s and steps of 0.02 s, the sixth
    // frame brings the remainder to just 0.02, which must count as a whole step.
    while (accumulator_ + 1e-9 >= options_.fixedStep) {  // 4
        Time::inFixedStep_ = true;
        Input::setInFixedStep(true);
        scene_->runFixedUpdates();
        Time::inFixedStep_ = false;
        Input::setInFixedStep(false);
        // Consumed inside the loop, so when a frame runs several steps only the first sees a
        // press.
        Input::consumeFixedStepLatch();
        accumulator_ -= options_.fixedStep;
    }

    for (auto* m : modules_) m->beforeUpdates();  // 5
    scene_->runUpdates();

    scene_->runRoutines();  // 6

    if (platform_.renders())  // 7
        for (auto* m : modules_) m->draw();

    {  // 8
        GuiEvent layout;
        layout.type = GuiEventType::Layout;
        layout.mousePosition = input.pointer;
        std::vector<GuiEvent> events;
        events.push_back(layout);
        // Two input events make four GUI passes, counting layout and repaint; these passes run
        // even when the platform does not render.
        events.insert(events.end(), input.events.begin(), input.events.end());
        GuiEvent repaint = layout;
        repaint.type = GuiEventType::Repaint;
        events.push_back(repaint);
        for (const auto& e : events) {
            Input::setCurrentEvent(e);
            scene_->runGUI();
        }
    }

    scene_->runEndOfFrameRoutines();  // 9
    scene_->flushDestroyQueue();
    for (auto* m : modules_) m->endFrame();
    if (platform_.renders()) platform_.present();
    // Measured from the frame's start, so the work done counts towards the step; a frame that
    // overran does not sleep.
    if (options_.fixedClock && options_.paceToRealTime)
        std::this_thread::sleep_until(frameStart + std::chrono::duration<double>(options_.frameStep));
}

// Quitting is checked between frames, so a started frame always completes; a maxFrames of 0 runs
// none.
int Engine::run(std::optional<std::uint64_t> maxFrames) {
    std::uint64_t frames = 0;
    while (!platform_.quitRequested() && (!maxFrames || frames < *maxFrames)) {
        runFrame();
        ++frames;
    }
    return 0;
}

const char* lifecycleName(LifecycleEvent event) {
    switch (event) {
        case LifecycleEvent::Pause: return "pause";
        case LifecycleEvent::Resume: return "resume";
        case LifecycleEvent::LowMemory: return "low-memory";
        case LifecycleEvent::ContextLost: return "lose-context";
    }
    return "?";
}

// These static calls go through current(), so they throw std::logic_error while no engine exists.
void SceneManager::loadScene(const std::string& name) { Engine::current().loadScene(name); }
std::string SceneManager::activeSceneName() { return Engine::current().activeSceneName(); }
bool SceneManager::sceneExists(const std::string& name) { return Engine::current().sceneExists(name); }

}  // namespace engine
