/*
 * Searches the scene's objects depth first for a light: an object's own lights come before its
 * children's.
 */
#include "engine/render/Light.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace engine {
namespace {

Light* findLight(const std::vector<std::shared_ptr<GameObject>>& objects) {
    for (const auto& o : objects) {
        // An inactive object hides its whole subtree, even children that are active themselves.
        if (!o->activeSelf()) continue;
        for (auto* l : o->getComponents<Light>())
            if (l->enabled()) return l;
        if (Light* l = findLight(o->children())) return l;
    }
    return nullptr;
}

}  // namespace

Light* Light::main() {
    Scene* scene = Scene::current();
    return scene ? findLight(scene->roots()) : nullptr;
}

}  // namespace engine
