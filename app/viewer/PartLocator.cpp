/*
 * Looks up objects in the displayed model by name and relates them to the screen in both
 * directions. The model is looked up by its tag on every call and nothing is cached, so a result
 * reflects the view shown at that moment. visiblePoint narrows a part down to a screen rectangle,
 * then tests points in it with hitAt, so a point counts only if a tap there would reach the part.
 */
#include "app/viewer/PartLocator.h"

#include <algorithm>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/Ray.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderModule.h"
#include "engine/ui/UiRaycaster.h"

using engine::GameObject;

GameObject* PartLocator::displayedModel() { return GameObject::findWithTag("machine"); }

GameObject* PartLocator::findByName(std::string_view name) {
    GameObject* model = displayedModel();
    GameObject* found = nullptr;
    if (model)
        model->visitSubtree(
            [&](GameObject& o) {
                // Into goes on below a non-matching object, while Stop ends the walk, so later
                // duplicates of the name are not reached.
                if (o.name() != name) return GameObject::Walk::Into;
                found = &o;
                return GameObject::Walk::Stop;
            },
            true);
    return found;
}

GameObject* PartLocator::find(std::string_view nameOrPath) {
    GameObject* model = displayedModel();
    return model ? model->findInSubtree(nameOrPath) : nullptr;
}

std::optional<engine::PhysicsHit> PartLocator::hitAt(const engine::Camera& camera, glm::vec2 screenPoint) {
    const glm::vec2 screen = engine::Camera::screenSize();
    // A screen of zero height would divide by zero, so the aspect falls back to 1.
    const float aspect = screen.y > 0.0f ? screen.x / screen.y : 1.0f;
    const engine::Ray ray = engine::screenPointToRay(screenPoint, screen, camera.viewMatrix(), camera.projectionMatrix(aspect));
    // What the section planes cut away is not on screen, so a tap goes through it.
    engine::RenderModule* render = engine::RenderModule::current();
    if (!render) return engine::Physics::raycast(ray);
    const engine::RenderStyle& style = render->style();
    return engine::Physics::raycast(ray, std::span<const glm::vec4>(style.clipPlanes.data(), style.clipPlaneCount));
}

std::optional<glm::vec2> PartLocator::visiblePoint(GameObject& part) {
    engine::Camera* camera = engine::Camera::main();
    if (!camera || !part.activeInHierarchy()) return std::nullopt;
    const glm::vec2 screen = engine::Camera::screenSize();
    glm::vec2 lo(screen), hi(0.0f);
    bool any = false;
    for (auto* r : part.getComponentsInChildren<engine::MeshRenderer>()) {
        const engine::Bounds b = r->bounds();
        if (b.empty()) continue;
        // Each bit of corner picks max or min on one axis: 5 (binary 101) gives max.x, min.y,
        // max.z.
        for (int corner = 0; corner < 8; ++corner) {
            glm::vec3 c((corner & 1) ? b.max.x : b.min.x, (corner & 2) ? b.max.y : b.min.y, (corner & 4) ? b.max.z : b.min.z);
            glm::vec3 s = camera->worldToScreenPoint(c, screen);
            if (s.z <= 0.0f) continue;
            lo = glm::min(lo, glm::vec2(s));
            hi = glm::max(hi, glm::vec2(s));
            any = true;
        }
    }
    if (!any) return std::nullopt;
    lo = glm::max(lo, glm::vec2(0.0f));
    hi = glm::min(hi, screen - 1.0f);
    // On a 1920 wide screen, a part spanning x 2000 to 2500 leaves lo.x at 1920 and hi.x at 1919,
    // so it is rejected here without a raycast.
    if (lo.x > hi.x || lo.y > hi.y) return std::nullopt;
    auto shows = [&](glm::vec2 p) {
        if (!engine::UiRaycaster::hitsAt(p).empty()) return false;
        auto hit = hitAt(*camera, p);
        return hit && (hit->object == &part || hit->object->isDescendantOf(part));
    };
    const glm::vec2 centre = (lo + hi) * 0.5f;
    if (shows(centre)) return centre;
    constexpr int kGrid = 24;
    std::vector<glm::vec2> points;
    points.reserve(kGrid * kGrid);
    // Samples sit at cell centres, from 0.5/24 to 23.5/24 of the rectangle, so none lies on its
    // edge. A part that shows only between samples is not found.
    for (int i = 0; i < kGrid; ++i)
        for (int j = 0; j < kGrid; ++j)
            points.push_back(lo + (hi - lo) * glm::vec2((static_cast<float>(i) + 0.5f) / static_cast<float>(kGrid),
                                                         (static_cast<float>(j) + 0.5f) / static_cast<float>(kGrid)));
    std::stable_sort(points.begin(), points.end(),
                     [&](glm::vec2 a, glm::vec2 b) { return glm::length(a - centre) < glm::length(b - centre); });
    for (glm::vec2 p : points)
        if (shows(p)) return p;
    return std::nullopt;
}

// Recursion stops at an inactive object, leaving out its whole subtree. Parents above o are not
// checked.
engine::Bounds PartLocator::shownBounds(const engine::GameObject& o) {
    engine::Bounds b;
    if (!o.activeSelf()) return b;
    if (const auto* r = o.getComponent<engine::MeshRenderer>()) b.encapsulate(r->bounds());
    for (const auto& child : o.children()) b.encapsulate(shownBounds(*child));
    return b;
}
