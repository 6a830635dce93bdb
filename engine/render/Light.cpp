#include "engine/render/Light.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace engine {
Light* Light::main() {
    // From the lights that exist, not a walk of the scene (every frame, over every part).
    Scene* scene = Scene::current();
    if (!scene) return nullptr;
    const std::vector<Light*> lights = activeIn(*scene);
    return lights.empty() ? nullptr : lights.front();
}

}  // namespace engine
