#pragma once

#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/LiveSet.h"
#include "engine/render/Color.h"
#include "engine/render/Ray.h"

namespace engine {

// A view into the world from the object's placement, looking along its +Z with +Y up.
// Screen points are pixels with the origin at the bottom left, y up (as in the input snapshot).
class Camera : public Component, public LiveSet<Camera> {
public:
    enum class ClearFlags { SolidColor, Gradient, Depth, Nothing };

    float fieldOfView = 60.0f;  // vertical, degrees (perspective)
    bool orthographic = false;
    float orthographicSize = 5.0f;  // half the view height in world units (orthographic)
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    ClearFlags clearFlags = ClearFlags::SolidColor;
    Color backgroundColor = Color::rgb8(49, 77, 121);
    // The viewer's soft vertical gradient (ClearFlags::Gradient), top and bottom of the screen.
    Color gradientTop = Color::hex(0xFFFFFF);
    Color gradientBottom = Color::hex(0xD9DDE2);
    float depth = 0.0f;  // cameras draw in increasing depth

    // The active, enabled camera named "Main Camera" (else the first active camera), or nullptr.
    static Camera* main();
    // Every enabled camera on an active object of the running scene, in tree order.
    static std::vector<Camera*> allActive();

    // World to camera space: the inverse of the placement, with Z flipped because the world is
    // left-handed and the camera looks along its +Z while GL looks along -Z.
    glm::mat4 viewMatrix() const;
    glm::mat4 projectionMatrix(float aspect) const;

    // The current screen size from the running engine's platform (1x1 without one).
    static glm::vec2 screenSize();

    // A ray from the near plane through the screen point (pixels, bottom-left origin), by
    // engine::screenPointToRay: an empty screen or a singular matrix gives the camera's forward ray.
    Ray screenPointToRay(glm::vec2 screenPoint) const { return screenPointToRay(screenPoint, screenSize()); }
    Ray screenPointToRay(glm::vec2 screenPoint, glm::vec2 screen) const;
    // x, y: pixels from the bottom left; z: distance in front of the camera along its forward
    // (negative behind it).
    glm::vec3 worldToScreenPoint(const glm::vec3& world) const { return worldToScreenPoint(world, screenSize()); }
    glm::vec3 worldToScreenPoint(const glm::vec3& world, glm::vec2 screen) const;
};

}  // namespace engine
