#pragma once

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace engine {

// The live components of one kind, kept as they are made, copied and destroyed, so that finding
// the few of them a frame needs (cameras, the light) does not walk a machine of 20,000 parts.
// A component derives from LiveSet<Itself>. Main thread, as every component.
template <class T>
class LiveSet {
public:

    // The enabled ones on active objects of the scene, in the scene's tree order (as a walk from
    // its roots would meet them).
    static std::vector<T*> activeIn(const Scene& scene) {
        std::vector<std::pair<std::vector<int>, T*>> found;
        for (LiveSet* entry : members())
            if (T* member = static_cast<T*>(entry); member->enabled())
                if (auto place = placeIn(member->gameObject(), scene)) found.emplace_back(std::move(*place), member);
        std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<T*> out;
        out.reserve(found.size());
        for (auto& f : found) out.push_back(f.second);
        return out;
    }

protected:
    // Kept as the base's own address: the object is no T yet while this runs, nor any more in the
    // destructor; it is turned into a T only while it is whole.
    LiveSet() { members().push_back(this); }
    LiveSet(const LiveSet&) { members().push_back(this); }
    LiveSet& operator=(const LiveSet&) { return *this; }
    ~LiveSet() {
        auto& list = members();
        if (auto it = std::find(list.begin(), list.end(), this); it != list.end()) {
            *it = list.back();
            list.pop_back();
        }
    }

private:
    static std::vector<LiveSet*>& members() {
        static std::vector<LiveSet*> list;
        return list;
    }
    // The sibling indices from the scene's root down to the object, when it and every object
    // above it is active in that scene; none otherwise.
    static std::optional<std::vector<int>> placeIn(const GameObject& object, const Scene& scene) {
        if (object.scene() != &scene) return std::nullopt;
        std::vector<int> place;
        for (const GameObject* o = &object; o; o = o->parent()) {
            if (!o->activeSelf()) return std::nullopt;
            place.push_back(o->siblingIndex());
        }
        std::reverse(place.begin(), place.end());
        return place;
    }
};

}  // namespace engine
