#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "engine/core/Handle.h"
#include "engine/core/Routine.h"

namespace engine {

class GameObject;
class Transform;
class CopyContext;

// Behaviour attached to a scene object. The engine calls the hooks below at fixed moments of the
// frame (see Engine.h for the order). A component lives as long as its object.
class Component : public std::enable_shared_from_this<Component> {
public:
    Component() = default;
    Component(const Component& other);  // copies settings, never the owner or the run state
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    const std::string& typeName() const { return typeName_; }

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    // Enabled and its object active in the hierarchy: the condition for start, updates and routines.
    bool isActiveAndEnabled() const;

    template <class T>
    Handle<T> handle() {
        return Handle<T>(std::static_pointer_cast<T>(shared_from_this()));
    }

    // Creation hook: runs once, as soon as the component exists in the running scene with its
    // object active (for a loaded scene: for every component before any start).
    virtual void awake() {}
    // Runs once before the first update.
    virtual void start() {}
    virtual void update() {}
    virtual void fixedUpdate() {}
    // Runs for every GUI event of the frame (several per frame); Input::currentEvent() says which.
    virtual void onGUI() {}
    // Runs when the object is destroyed (also at scene change and shutdown).
    virtual void onDestroy() {}
    // After a copy: lets references into the copied subtree point at the copies.
    virtual void remapReferences(const CopyContext&) {}

    // Starts a routine owned by this component; it ends with the component.
    void startRoutine(Routine routine);
    void stopAllRoutines();

    // Hook overrides, decided once per type when the component is added (see GameObject).
    struct Hooks {
        bool update = false;
        bool fixedUpdate = false;
        bool onGUI = false;
    };
    const Hooks& hooks() const { return hooks_; }

    bool started() const { return started_; }
    std::uint64_t id() const { return id_; }

private:
    friend class GameObject;
    friend class Scene;
    friend class ComponentRegistry;

    GameObject* owner_ = nullptr;
    std::string typeName_;
    Hooks hooks_;
    std::shared_ptr<Component> (*copier_)(const Component&) = nullptr;
    std::uint64_t id_ = 0;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool destroyed_ = false;
};

// Whether T declares its own version of a hook (so the frame loop only visits those that do).
template <class T>
Component::Hooks hooksOf() {
    Component::Hooks h;
    h.update = !std::is_same_v<decltype(&T::update), void (Component::*)()>;
    h.fixedUpdate = !std::is_same_v<decltype(&T::fixedUpdate), void (Component::*)()>;
    h.onGUI = !std::is_same_v<decltype(&T::onGUI), void (Component::*)()>;
    return h;
}

}  // namespace engine
