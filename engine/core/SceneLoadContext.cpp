/*
 * Turns the path strings of a scene or template file into objects in two phases: steps deferred
 * while reading run later through runDeferred, when resolve can search the file's own roots before
 * the running scene.
 */
#include "engine/core/SceneLoadContext.h"

#include "engine/core/GameObject.h"

namespace engine {
namespace {

// A path that may start at any object below `from` (inactive ones too).
GameObject* findAnywhere(GameObject& from, const std::string& first, const std::string& rest) {
    // For "Canvas/Panel", a Canvas without a Panel does not end the search, which goes on below
    // it.
    if (from.name() == first) {
        GameObject* hit = rest.empty() ? &from : from.findChild(rest);
        if (hit) return hit;
    }
    for (const auto& child : from.children())
        if (GameObject* hit = findAnywhere(*child, first, rest)) return hit;
    return nullptr;
}

}  // namespace

GameObject* SceneLoadContext::resolve(const std::string& path) const {
    std::string p = path;
    if (!p.empty() && p.front() == '/') p.erase(0, 1);
    auto slash = p.find('/');
    std::string first = p.substr(0, slash);
    std::string rest = slash == std::string::npos ? std::string() : p.substr(slash + 1);
    for (GameObject* root : roots_)
        if (GameObject* hit = findAnywhere(*root, first, rest)) return hit;
    return GameObject::find(path);
}

void SceneLoadContext::runDeferred() {
    // Moved out first, so a step that defers another cannot grow the list being iterated; the new
    // one waits for the next call.
    auto steps = std::move(deferred_);
    deferred_.clear();
    for (auto& step : steps) step();
}

void SceneLoadContext::error(const std::string& object, const std::string& message) {
    errors_.push_back(file_ + ": object \"" + object + "\": " + message);
}

}  // namespace engine
