#pragma once

#include <array>
#include <cstddef>

#include <glm/glm.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/render/Color.h"

namespace engine {

// What the renderer draws beyond the materials, set by the program once (its colours) or as
// its tools change (the cutting planes): the selection ring's two bands, the look of ghosted
// parts, and up to three planes in world space that cut every mesh of the scene away where
// `dot(plane.xyz, p) + plane.w < 0`; and a subtree whose parts not shown now are drawn as
// ghosts (x-ray).
struct RenderStyle {
    static constexpr std::size_t kMaxClipPlanes = 3;

    Color ringOuter = Color::hex(0x202020);  // the outer band; a program sets its own colour
    Color ringInner = Color::hex(0xFFFFFF);  // the inner band, next to the silhouette
    Color ghost = Color{0.62f, 0.64f, 0.67f, 0.15f};  // sRGB and opacity; edges drawn darker
    std::array<glm::vec4, kMaxClipPlanes> clipPlanes{};
    std::size_t clipPlaneCount = 0;
    // Every mesh under `ghostsOf` (inactive ones included) that is not shown itself is drawn as a
    // ghost, placed by `ghostPlacement` after its own world matrix (the shown part of the model
    // may stand elsewhere: the ghosts are moved to stand around it where they belong).
    Handle<GameObject> ghostsOf;
    glm::mat4 ghostPlacement{1.0f};
};

}  // namespace engine
