#pragma once

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/Handle.h"

namespace engine {

class GameObject;
class Component;

// What a copy made of what, so that references inside a copied subtree can follow the copy.
class CopyContext {
public:
    // Room for a subtree of this size, so filling the tables never reallocates.
    void reserve(std::size_t objects, std::size_t components) {
        objects_.reserve(objects);
        components_.reserve(components);
    }
    void add(const GameObject* original, GameObject* copy) { objects_.add(original, copy); }
    void add(const Component* original, Component* copy) { components_.add(original, copy); }

    // The copy of an object in the copied subtree, or the object itself when it was outside.
    GameObject* map(GameObject* original) const { return objects_.find(original, original); }
    Component* map(Component* original) const { return components_.find(original, original); }
    Handle<GameObject> map(const Handle<GameObject>& original) const;

private:
    // Pairs kept in a flat list, sorted once when first looked up: a copy of a large subtree
    // fills the whole table before any look-up, and a list costs no allocation per entry.
    template <class K, class V>
    class Table {
    public:
        void reserve(std::size_t n) { pairs_.reserve(n); }
        void add(const K* key, V* value) {
            pairs_.emplace_back(key, value);
            sorted_ = false;
        }
        V* find(const K* key, V* otherwise) const {
            if (!sorted_) {
                // Stable, so the last entry of a key added twice wins, as an assignment would.
                std::stable_sort(pairs_.begin(), pairs_.end(), [](const auto& a, const auto& b) { return std::less<const K*>()(a.first, b.first); });
                sorted_ = true;
            }
            auto it = std::upper_bound(pairs_.begin(), pairs_.end(), key,
                                       [](const K* k, const auto& p) { return std::less<const K*>()(k, p.first); });
            if (it == pairs_.begin() || (it - 1)->first != key) return otherwise;
            return (it - 1)->second;
        }

    private:
        mutable std::vector<std::pair<const K*, V*>> pairs_;
        mutable bool sorted_ = true;
    };
    Table<GameObject, GameObject> objects_;
    Table<Component, Component> components_;
};

}  // namespace engine
