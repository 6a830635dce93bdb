#pragma once

#include <optional>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/core/Bounds.h"
#include "engine/physics/Physics.h"

namespace engine {
class Camera;
class GameObject;
}

// Finds parts of the displayed model (the active object tagged "machine"): by name, and on the
// screen. Only the model's active objects take part, never the camera, the UI or the parts the view leaves out.
class PartLocator {
public:
    // The displayed model, or nullptr.
    static engine::GameObject* displayedModel();
    // The world box of the shown (active) meshes in the subtree.
    static engine::Bounds shownBounds(const engine::GameObject& o);
    // The first active object of the displayed model (tree order) with exactly this name, or, for
    // a text with "/", at the end of that path of names: "/Root/A/B" starts at the model's root,
    // "A/B" at any of its objects. nullptr when there is none.
    static engine::GameObject* find(std::string_view nameOrPath);
    // The first active object of the displayed model named exactly so ("/" is a plain character).
    static engine::GameObject* findByName(std::string_view name);
    // What a tap at the screen point (pixels, origin bottom left) hits, through the camera.
    static std::optional<engine::PhysicsHit> hitAt(const engine::Camera& camera, glm::vec2 screenPoint);
    // A screen point where the part (or something inside it) is really seen, not covered by
    // another part or by the UI: the centre of its on-screen bounds when that shows it, else the
    // nearest such point of a grid over the bounds. nullopt when it shows nowhere.
    static std::optional<glm::vec2> visiblePoint(engine::GameObject& part);
};
