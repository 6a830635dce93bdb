/*
 * Delivers an event's value to the operations bound in the scene file and to listeners added in
 * code. Bindings are resolved by name at each call, so components added or removed since loading
 * are taken into account. A failure is logged and the remaining handlers still run.
 */
#include "engine/core/Event.h"

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/CopyContext.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

// Ids count up from 1 and are not reused after a removal, so an old id cannot remove a newer
// listener.
int Event::addListener(Listener listener) {
    int id = nextListener_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

void Event::removeListener(int id) {
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [&](const auto& l) { return l.first == id; }),
                     listeners_.end());
}

void Event::invoke(const OpArg& value) const {
    // Copies: a handler may add or remove listeners, or destroy the object that holds this event.
    auto bindings = bindings_;
    // A listener removed by an earlier handler is therefore still called this once.
    auto listeners = listeners_;
    for (const auto& b : bindings) {
        // Resolved at this binding's turn, so a target that is gone by then is skipped.
        GameObject* target = b.target.get();
        if (!target) {
            Log::line("[Event] The target of " + b.operation + " no longer exists.");
            continue;
        }
        Component* component = nullptr;
        for (const auto& c : target->components()) {
            if (!b.component.empty() && c->typeName() != b.component) continue;
            const auto* type = ComponentRegistry::find(c->typeName());
            if (type && type->operation(b.operation)) {
                component = c.get();
                break;
            }
        }
        if (!component) {
            Log::line("[Event] No component on " + target->name() + " offers " + b.operation + ".");
            continue;
        }
        try {
            // A binding with its own argument 5 passes 5 even when a slider reports 0.3.
            ComponentRegistry::call(*component, b.operation, b.hasArgument ? b.argument : value);
        } catch (const std::exception& e) {
            Log::line("[Event] " + component->typeName() + "." + b.operation + " failed: " + e.what());
        }
    }
    for (const auto& [id, listener] : listeners) {
        try {
            listener(value);
        } catch (const std::exception& e) {
            Log::line(std::string("[Event] A listener failed: ") + e.what());
        }
    }
}

// Only bindings refer to scene objects by handle, so listeners are left alone.
void Event::remap(const CopyContext& ctx) {
    for (auto& b : bindings_) b.target = ctx.map(b.target);
}

}  // namespace engine
