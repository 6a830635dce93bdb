#pragma once

#include <memory>
#include <string>

namespace engine {

class Engine;
class NetModule;
class PhysicsModule;
class Platform;
class RenderModule;
class UiModule;

// The engine's modules, made and added in the one order the app runs them: network, physics,
// rendering (only on a platform that renders), UI. Hooks run in the order modules were added, so
// a test, bench or tool that needs fewer of them gets the app's order for those it has. The set
// must outlive the engine it was added to (scene teardown still reaches the modules); it frees
// the UI first and the renderer last.
class ModuleSet {
public:
    struct Options {
        bool net = false;
        bool physics = false;
        bool render = false;
        bool ui = false;
        std::string caFile;  // the network's trusted certificates; empty: the system's
    };
    static Options all() { return {true, true, true, true, {}}; }

    ModuleSet(Engine& engine, Platform& platform, const Options& options);
    ~ModuleSet();
    ModuleSet(const ModuleSet&) = delete;
    ModuleSet& operator=(const ModuleSet&) = delete;

    NetModule* net() const { return net_.get(); }
    PhysicsModule* physics() const { return physics_.get(); }
    RenderModule* render() const { return render_.get(); }  // null on a platform that does not render
    UiModule* ui() const { return ui_.get(); }

private:
    std::unique_ptr<RenderModule> render_;
    std::unique_ptr<PhysicsModule> physics_;
    std::unique_ptr<NetModule> net_;
    std::unique_ptr<UiModule> ui_;
};

}  // namespace engine
