/*
 * Turns a screen point into a world-space ray by carrying two clip-space points back through the
 * inverse view-projection matrix and joining them. An empty screen, or a result that is not
 * finite, falls back to the ray along the camera's view axis, which needs the view matrix alone.
 */
#include "engine/render/Ray.h"

#include <cmath>
#include <string>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Log.h"

namespace engine {
namespace {

bool isFinite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The camera's own forward ray, the best answer when the screen mapping is unusable.
Ray forwardRay(const glm::mat4& view) {
    // The inverse view holds the camera's axes in world space: column 3 is its position and column
    // 2 its backward axis, hence the minus sign.
    const glm::mat4 cameraToWorld = glm::inverse(view);
    Ray ray;
    ray.origin = glm::vec3(cameraToWorld[3]);
    const glm::vec3 forward = -glm::vec3(cameraToWorld[2]);
    const float length = glm::length(forward);
    // A singular view matrix shows up here as non-finite values or a zero axis; the default ray
    // then stands in, so no NaN reaches the caller.
    if (!isFinite(ray.origin) || !std::isfinite(length) || length == 0.0f) {
        return Ray{};
    }
    ray.direction = forward / length;
    return ray;
}

}  // namespace

Ray screenPointToRay(glm::vec2 screenPx, glm::vec2 screenSize, const glm::mat4& view, const glm::mat4& proj) {
    // Written as a negated comparison so that NaN counts as empty too.
    if (!(screenSize.x > 0.0f) || !(screenSize.y > 0.0f)) {
        Log::line("[Ray:screenPointToRay] Screen size " + std::to_string(screenSize.x) + " x " +
                  std::to_string(screenSize.y) + " is empty; using the camera's forward ray.");
        return forwardRay(view);
    }
    // Maps pixels to -1..1: on an 800 x 600 screen, (400, 300) becomes (0, 0) and (0, 600) becomes
    // (-1, 1).
    const glm::vec2 ndc = screenPx / screenSize * 2.0f - 1.0f;
    const glm::mat4 clipToWorld = glm::inverse(proj * view);
    // Near plane and clip depth 0: both stay finite with an infinite far plane, unlike depth 1.
    const glm::vec4 nearH = clipToWorld * glm::vec4(ndc, -1.0f, 1.0f);
    const glm::vec4 midH = clipToWorld * glm::vec4(ndc, 0.0f, 1.0f);
    Ray ray;
    // A w of zero cannot be divided by; a NaN passes this test and is caught by the finite checks
    // below.
    bool usable = nearH.w != 0.0f && midH.w != 0.0f;
    if (usable) {
        ray.origin = glm::vec3(nearH) / nearH.w;
        const glm::vec3 toMid = glm::vec3(midH) / midH.w - ray.origin;
        const float length = glm::length(toMid);
        usable = isFinite(ray.origin) && std::isfinite(length) && length > 0.0f;
        if (usable) {
            ray.direction = toMid / length;
        }
    }
    if (!usable) {
        Log::line("[Ray:screenPointToRay] The camera's view-projection matrix cannot be inverted; "
                  "using the camera's forward ray.");
        return forwardRay(view);
    }
    return ray;
}

}  // namespace engine
