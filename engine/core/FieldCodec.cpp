/*
 * Reads object references and event bindings, whose targets may be described later in the same
 * file. The shape of the value is checked at once and decides the result; looking up the path is
 * deferred through the load context, and a path that leads nowhere is reported there as an error.
 */
#include "engine/core/FieldCodec.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"

namespace engine {

bool FieldCodec<Handle<GameObject>>::read(const DataValue& v, SceneLoadContext& ctx, Handle<GameObject>& out) {
    if (v.isNull()) {
        out.reset();
        return true;
    }
    if (!v.isString()) return false;
    std::string path = v.asString();
    // Holds references to ctx and out, so both must stay in place until the deferred work has run.
    // The path is copied because the local string ends with this call.
    ctx.defer([&ctx, &out, path] {
        GameObject* o = ctx.resolve(path);
        if (!o) {
            ctx.error(path, "referenced object not found");
            return;
        }
        out = o->handle();
    });
    return true;
}

namespace {

// Numbers are stored as float, whole ones included. Null, arrays and objects are refused.
bool readArgument(const DataValue& a, OpArg& out) {
    if (a.isString())
        out = a.asString();
    else if (a.isBool())
        out = a.asBool();
    else if (a.isNumber())
        out = static_cast<float>(a.asNumber());
    else
        return false;
    return true;
}

}  // namespace

bool FieldCodec<Event>::read(const DataValue& v, SceneLoadContext& ctx, Event& out) {
    if (!v.isArray()) return false;
    for (std::size_t i = 0; i < v.size(); ++i) {
        DataValue b = v[i];
        if (!b.isObject() || !b.member("target").isString() || !b.member("op").isString()) return false;
        Event::Binding binding;
        // Left out, this reads as an empty string, which matches a component of any type.
        binding.component = b.member("component").asString();
        binding.operation = b.member("op").asString();
        // A written null counts as present, so readArgument refuses it and the whole field fails.
        if (b.has("arg")) {
            if (!readArgument(b.member("arg"), binding.argument)) return false;
            binding.hasArgument = true;
        }
        std::string target = b.member("target").asString();
        // The binding is added once its target exists, so the event keeps the file's order.
        std::size_t index = out.bindings().size();
        // Stored now without a target; the deferred step fills in the slot at index. With two
        // bindings already present, this one takes index 2.
        out.addBinding(binding);
        ctx.defer([&ctx, &out, target, index, binding]() mutable {
            GameObject* o = ctx.resolve(target);
            if (!o) {
                ctx.error(target, "event target not found");
                return;
            }
            bool offers = false;
            for (const auto& c : o->components()) {
                if (!binding.component.empty() && c->typeName() != binding.component) continue;
                if (auto* t = ComponentRegistry::find(c->typeName()); t && t->operation(binding.operation)) offers = true;
            }
            // Reported, yet the target is still set, so invoke can look for the operation again
            // when the event fires.
            if (!offers) ctx.error(target, "no component offers the operation \"" + binding.operation + "\"");
            out.setBindingTarget(index, o->handle());
        });
    }
    return true;
}

}  // namespace engine
