/*
 * Turns a drag on screen into an offset for one section plane. The press projects the plane's
 * centre and a point one unit along its axis, and keeps the pixel vector between them with the
 * starting offset and range. Each drag is measured from that press, so rounding does not build up.
 * A press that finds no plane or camera leaves dragging_ false, and drag and release then leave
 * the plane alone.
 */
#include "app/viewer/tools/SectionHandle.h"

#include <algorithm>

#include "app/viewer/tools/SectionTool.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"

void SectionHandle::pointerDown(glm::vec2 p) {
    Selectable::pointerDown(p);
    dragging_ = false;
    SectionTool* tool = SectionTool::ofMainCamera();
    const engine::Camera* camera = engine::Camera::main();
    if (!tool || !camera) return;
    const auto at = tool->handle(static_cast<std::size_t>(number));
    const auto extent = at ? tool->range(tool->planes()[static_cast<std::size_t>(number) - 1].axis) : std::nullopt;
    if (!at || !extent) return;
    const glm::vec2 screen = engine::Camera::screenSize();
    const glm::vec2 centre(camera->worldToScreenPoint(at->centre, screen));
    glm::vec2 along = glm::vec2(camera->worldToScreenPoint(at->oneUnitOn, screen)) - centre;
    // One machine unit laid across the view at the same depth: the scale of the model on screen.
    const float unit = glm::distance(at->oneUnitOn, at->centre);
    const float across =
        glm::distance(glm::vec2(camera->worldToScreenPoint(at->centre + camera->transform().right() * unit, screen)), centre);
    // With 100 pixels across and 20 along, 20 is below 30, so a vertical 100 pixels per unit
    // stands in; the short vector would turn small drags into large moves.
    if (glm::length(along) < kEdgeOnShare * across) {
        const bool awayIsPlus = glm::dot(at->oneUnitOn - at->centre, camera->transform().forward()) > 0.0f;
        along = glm::vec2(0.0f, awayIsPlus ? across : -across);
    }
    // The negated test also turns away NaN; pointerDrag divides by this value.
    if (!(glm::dot(along, along) > 0.0f)) return;
    perUnit_ = along;
    from_ = p;
    fromOffset_ = tool->planes()[static_cast<std::size_t>(number) - 1].offset;
    range_ = *extent;
    dragging_ = true;
}

void SectionHandle::pointerDrag(glm::vec2 p) {
    SectionTool* tool = SectionTool::ofMainCamera();
    if (!dragging_ || !tool) return;
    // With perUnit_ (30, 40), a drag of (60, 80) gives (1800 + 3200) / 2500 = 2 units; movement
    // across the normal adds nothing.
    const float moved = glm::dot(p - from_, perUnit_) / glm::dot(perUnit_, perUnit_);
    tool->move(static_cast<std::size_t>(number), std::clamp(fromOffset_ + moved, range_.x, range_.y));
}

void SectionHandle::pointerUp(glm::vec2 p) {
    Selectable::pointerUp(p);
    if (!dragging_) return;
    dragging_ = false;
    if (SectionTool* tool = SectionTool::ofMainCamera()) tool->settled(static_cast<std::size_t>(number));
}
