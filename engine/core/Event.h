#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/OpArg.h"

namespace engine {

class GameObject;
class CopyContext;

// A UI event (a click, a value change): bindings from the scene file to public operations of
// components, plus listeners added in code. A binding with its own argument passes that; one
// without passes the event's value (the new text, switch state or slider value).
class Event {
public:
    struct Binding {
        Handle<GameObject> target;
        std::string component;  // type name; empty: the first component offering the operation
        std::string operation;
        OpArg argument;
        bool hasArgument = false;
    };
    using Listener = std::function<void(const OpArg&)>;

    Event() = default;
    // A copy keeps the file's bindings but not the listeners added in code, which belong to
    // the original's owners.
    Event(const Event& other) : bindings_(other.bindings_) {}
    Event& operator=(const Event& other) {
        bindings_ = other.bindings_;
        listeners_.clear();
        return *this;
    }

    void addBinding(Binding binding) { bindings_.push_back(std::move(binding)); }
    void setBindingTarget(std::size_t index, Handle<GameObject> target) { bindings_.at(index).target = std::move(target); }
    int addListener(Listener listener);
    void removeListener(int id);
    const std::vector<Binding>& bindings() const { return bindings_; }

    // Calls every binding, then every listener, in the order they were added.
    void invoke(const OpArg& value = {}) const;

    void remap(const CopyContext& ctx);

private:
    std::vector<Binding> bindings_;
    std::vector<std::pair<int, Listener>> listeners_;
    int nextListener_ = 1;
};

}  // namespace engine
