#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Transform.h"

namespace engine {

class Scene;
class CopyContext;

// A scene object: name, tag, active flag, transform, ordered children and components.
// Roots are owned by the scene, children by their parent, components by their object.
// An object outside any scene ("detached", e.g. a template) runs no hooks until copied in.
class GameObject : public std::enable_shared_from_this<GameObject> {
public:
    // A new root object in the running scene.
    static GameObject& create(std::string name);
    // A new object outside any scene (templates, bundle contents before they are placed).
    static std::shared_ptr<GameObject> createDetached(std::string name);

    explicit GameObject(std::string name);
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    bool compareTag(std::string_view tag) const { return tag_ == tag; }
    std::uint64_t id() const { return id_; }
    Handle<GameObject> handle() { return Handle<GameObject>(weak_from_this()); }

    // Active flags: self, and in the hierarchy (self and every ancestor active).
    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    void setActive(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    GameObject* parent() const { return parent_; }
    GameObject* root();
    const std::vector<std::shared_ptr<GameObject>>& children() const { return children_; }
    std::size_t childCount() const { return children_.size(); }
    GameObject& child(std::size_t index) const { return *children_.at(index); }
    int siblingIndex() const;
    void setSiblingIndex(int index);
    // Moves this object under newParent (nullptr: a root of its scene). With worldPositionStays the
    // world placement is kept by adjusting the local one; otherwise the local placement is kept.
    void setParent(GameObject* newParent, bool worldPositionStays = true);
    bool isDescendantOf(const GameObject& ancestor) const;

    // A descendant by a path of child names separated by "/" (like "Panel/Close_Panel"),
    // relative to this object. Finds inactive objects too.
    GameObject* findChild(std::string_view path) const;
    // The full path from the root, names separated by "/".
    std::string path() const;

    Scene* scene() const { return scene_; }
    bool inScene() const { return scene_ != nullptr; }
    // Keeps this root object when the scene changes.
    void setSurvivesSceneChange(bool survives) { survivesSceneChange_ = survives; }

    // Components.
    template <class T, class... Args>
    T& addComponent(Args&&... args);
    Component& addComponent(std::shared_ptr<Component> component, std::string typeName, Component::Hooks hooks,
                            std::shared_ptr<Component> (*copier)(const Component&));
    template <class T>
    T* getComponent() const;
    Component* getComponent(std::string_view typeName) const;
    template <class T>
    std::vector<T*> getComponents() const;
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }
    void removeComponent(Component& component);  // deferred, like destroy

    // Queues this object (with its subtree) for destruction at the end of the frame.
    static void destroy(GameObject& object);
    bool destroyPending() const { return destroyPending_; }

    // Looks up an active object in the running scene by name, or by a path of names separated by
    // "/" ("/A/B" starts at a root; "A/B" may start at any object). Inactive objects are not found.
    static GameObject* find(std::string_view nameOrPath);
    // The same look-up within this object's subtree (itself included); "/A/B" starts at this object.
    GameObject* findInSubtree(std::string_view nameOrPath);
    // The first object of the running scene with the name, in tree order, active or not.
    static GameObject* findIncludingInactive(std::string_view name);
    // Active objects with the tag, in tree order.
    static GameObject* findWithTag(std::string_view tag);
    static std::vector<GameObject*> findGameObjectsWithTag(std::string_view tag);

    // What a walk over a subtree does after an object: on into its children, past them, or stop.
    enum class Walk { Into, Past, Stop };
    // Visits this object and everything below it, depth-first in tree order, without recursion (a
    // model may be deep); with activeOnly an object whose own flag is off is passed over with its
    // subtree. visit(GameObject&) returns nothing (on into the children) or a Walk. False when
    // visit stopped the walk.
    template <class F>
    bool visitSubtree(F&& visit, bool activeOnly = false);

    // Copies the object with its whole subtree and every component, keeping active states.
    // The copy is placed under parent (or as a root of the running scene, or detached when the
    // original is detached and no parent is given). Mesh data and other immutable resources are shared.
    static GameObject& instantiate(const GameObject& original, GameObject* parent = nullptr,
                                   bool worldPositionStays = false);
    static std::shared_ptr<GameObject> instantiateDetached(const GameObject& original);

private:
    friend class Scene;
    friend class Transform;
    template <class T>
    void collectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;
    template <class T>
    void collectBelow(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;
    void setSceneRecursive(Scene* scene);
    void awakeIfReady();
    void destroyNow();
    // This object alone, its children done: its components' teardown, then out of its parent's
    // list (leaveParent) or just cut from it.
    // `scratch` is a buffer lent by the caller for the snapshot of the components (no allocation per object).
    void tearDown(bool leaveParent, std::vector<std::shared_ptr<Component>>& scratch);
    static std::shared_ptr<GameObject> copyTree(const GameObject& original, CopyContext& ctx);

    std::string name_;
    std::string tag_ = "Untagged";
    std::uint64_t id_;
    bool active_ = true;
    bool survivesSceneChange_ = false;
    bool destroyPending_ = false;
    Transform transform_;
    GameObject* parent_ = nullptr;
    Scene* scene_ = nullptr;
    std::vector<std::shared_ptr<GameObject>> children_;
    std::vector<std::shared_ptr<Component>> components_;
};

template <class T>
std::shared_ptr<Component> copyComponent(const Component& original) {
    if constexpr (std::is_copy_constructible_v<T>) {
        return std::make_shared<T>(static_cast<const T&>(original));
    } else {
        return nullptr;
    }
}

// Names types for the log and for lookups by name; types registered with ComponentRegistry
// get their registered name, others a readable one from the compiler.
std::string componentTypeName(const std::type_info& type);

template <class T, class... Args>
T& GameObject::addComponent(Args&&... args) {
    auto component = std::make_shared<T>(std::forward<Args>(args)...);
    T& ref = *component;
    addComponent(std::move(component), componentTypeName(typeid(T)), hooksOf<T>(), &copyComponent<T>);
    return ref;
}

template <class T>
T* GameObject::getComponent() const {
    for (const auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <class T>
void GameObject::collectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const {
    if (!includeInactive && !activeInHierarchy()) return;
    // Below here an active child's ancestors are active: its own flag says enough.
    collectBelow(out, includeInactive, firstOnly);
}

template <class T>
void GameObject::collectBelow(std::vector<T*>& out, bool includeInactive, bool firstOnly) const {
    for (const auto& c : components_) {
        if (auto* t = dynamic_cast<T*>(c.get())) {
            out.push_back(t);
            if (firstOnly) return;
        }
    }
    for (const auto& child : children_) {
        if (!includeInactive && !child->active_) continue;
        child->collectBelow(out, includeInactive, firstOnly);
        if (firstOnly && !out.empty()) return;
    }
}

template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
    std::vector<T*> out;
    collectInChildren(out, includeInactive, true);
    return out.empty() ? nullptr : out.front();
}

template <class T>
std::vector<T*> GameObject::getComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    collectInChildren(out, includeInactive, false);
    return out;
}

template <class F>
bool GameObject::visitSubtree(F&& visit, bool activeOnly) {
    std::vector<GameObject*> stack{this};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        if (activeOnly && !o->activeSelf()) continue;
        Walk next = Walk::Into;
        if constexpr (std::is_void_v<std::invoke_result_t<F&, GameObject&>>)
            visit(*o);
        else
            next = visit(*o);
        if (next == Walk::Stop) return false;
        if (next == Walk::Past) continue;
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
    }
    return true;
}

}  // namespace engine
