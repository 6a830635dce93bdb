/*
 * Builds the engine modules that the options ask for, registers each with the engine as it is
 * made, and owns them until it tears them down in a fixed order.
 */
#include "engine/automation/ModuleSet.h"

#include "engine/core/Engine.h"
#include "engine/net/NetModule.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/render/RenderModule.h"
#include "engine/ui/UiModule.h"

namespace engine {

ModuleSet::ModuleSet(Engine& engine, Platform& platform, const Options& options) {
    if (options.net) {
        net_ = std::make_unique<NetModule>(options.caFile);
        engine.addModule(*net_);
    }
    if (options.physics) {
        physics_ = std::make_unique<PhysicsModule>();
        engine.addModule(*physics_);
    }
    if (options.render && platform.renders()) {
        render_ = std::make_unique<RenderModule>(platform);
        engine.addModule(*render_);
    }
    if (options.ui) {
        // Comes after the render step because the UI takes the renderer's raw pointer, which is
        // null when rendering is off or the platform does not render.
        ui_ = std::make_unique<UiModule>(platform, render_.get());
        engine.addModule(*ui_);
    }
}

ModuleSet::~ModuleSet() {
    // The UI draws through the renderer; GL objects go before the context (the platform's).
    ui_.reset();
    net_.reset();
    physics_.reset();
    render_.reset();
}

}  // namespace engine
