/*
 * Finds the scene's cameras and converts between world space and screen pixels. Both directions
 * build on viewMatrix and projectionMatrix, so for one screen size a pixel's ray and a projected
 * point agree. No matrix is cached: each call reads the transform and fields afresh.
 */
#include "engine/render/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Platform.h"
#include "engine/core/Scene.h"

namespace engine {
std::vector<Camera*> Camera::allActive() {
    // From the cameras that exist, not a walk of the scene: asked several times a frame, and a
    // large machine's parts hold none.
    Scene* scene = Scene::current();
    return scene ? activeIn(*scene) : std::vector<Camera*>();
}

Camera* Camera::main() {
    std::vector<Camera*> all = allActive();
    for (auto* c : all)
        if (c->gameObject().name() == "Main Camera") return c;
    return all.empty() ? nullptr : all.front();
}

glm::vec2 Camera::screenSize() {
    if (!Engine::exists()) return glm::vec2(1.0f);
    glm::ivec2 s = Engine::current().platform().screenSize();
    // At least one pixel each way, since worldToScreenPoint divides by the height unchecked.
    return glm::vec2(std::max(s.x, 1), std::max(s.y, 1));
}

glm::mat4 Camera::viewMatrix() const {
    const Transform& t = gameObject().transform();
    glm::mat4 placement = glm::translate(glm::mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
    return glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1)) * glm::inverse(placement);
}

glm::mat4 Camera::projectionMatrix(float aspect) const {
    if (orthographic) {
        // Size 5 at aspect 2 shows 10 units of height and 20 of width.
        float h = orthographicSize, w = orthographicSize * aspect;
        return glm::ortho(-w, w, -h, h, nearClipPlane, farClipPlane);
    }
    return glm::perspective(glm::radians(fieldOfView), aspect, nearClipPlane, farClipPlane);
}

Ray Camera::screenPointToRay(glm::vec2 p, glm::vec2 screen) const {
    const float aspect = screen.y > 0.0f ? screen.x / screen.y : 1.0f;
    return engine::screenPointToRay(p, screen, viewMatrix(), projectionMatrix(aspect));
}

glm::vec3 Camera::worldToScreenPoint(const glm::vec3& world, glm::vec2 screen) const {
    glm::vec4 clip = projectionMatrix(screen.x / screen.y) * viewMatrix() * glm::vec4(world, 1.0f);
    const Transform& t = gameObject().transform();
    float along = glm::dot(world - t.position(), t.forward());
    // In perspective, w near zero means a point level with the eye, which has no finite pixel: the
    // screen's middle stands in.
    if (std::abs(clip.w) < 1e-12f) return glm::vec3(screen * 0.5f, along);
    glm::vec2 ndc = glm::vec2(clip) / clip.w;
    // Behind a perspective camera w is negative and mirrors x and y, so check z's sign before
    // using them.
    return glm::vec3((ndc * 0.5f + 0.5f) * screen, along);
}

}  // namespace engine
