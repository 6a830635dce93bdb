#pragma once

#include <unordered_map>

#include "engine/core/Handle.h"

namespace engine {

class GameObject;
class Component;

// What a copy made of what, so that references inside a copied subtree can follow the copy.
class CopyContext {
public:
    // Room for a subtree of this size, so filling the maps never rehashes.
    void reserve(std::size_t objects, std::size_t components) {
        objects_.reserve(objects);
        components_.reserve(components);
    }
    void add(const GameObject* original, GameObject* copy) { objects_[original] = copy; }
    void add(const Component* original, Component* copy) { components_[original] = copy; }

    // The copy of an object in the copied subtree, or the object itself when it was outside.
    GameObject* map(GameObject* original) const {
        auto it = objects_.find(original);
        return it == objects_.end() ? original : it->second;
    }
    Component* map(Component* original) const {
        auto it = components_.find(original);
        return it == components_.end() ? original : it->second;
    }
    Handle<GameObject> map(const Handle<GameObject>& original) const;

private:
    std::unordered_map<const GameObject*, GameObject*> objects_;
    std::unordered_map<const Component*, Component*> components_;
};

}  // namespace engine
