/*
 * Holds the section planes in machine coordinates and turns them into world-space clip planes for
 * the renderer. machineToWorld() is worked out afresh on each call and underlies range(), handle()
 * and worldPlanes(), so the stored planes need no change when the view moves. An edit checks its
 * input, changes planes_ and publishes at once; update() publishes again each frame to follow the
 * view. A plane's number is its place in planes_ plus one, so removing one renumbers those after
 * it.
 */
#include "app/viewer/tools/SectionTool.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/viewer/PartLocator.h"
#include "engine/core/Log.h"
#include "app/viewer/RuntimeController.h"
#include "engine/core/Bounds.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderModule.h"

using engine::GameObject;
using engine::Log;

namespace {

std::string number(float v) {
    char text[32];
    // %g keeps six significant digits: 0.5 gives "0.5" and 1234567 gives "1.23457e+06". Used for
    // the log only.
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

}  // namespace

SectionTool* SectionTool::ofMainCamera() {
    GameObject* camera = GameObject::find("Main Camera");
    return camera ? camera->getComponent<SectionTool>() : nullptr;
}

std::optional<int> SectionTool::axisNamed(const std::string& name) {
    if (name == "x" || name == "X") return 0;
    if (name == "y" || name == "Y") return 1;
    if (name == "z" || name == "Z") return 2;
    return std::nullopt;
}

const char* SectionTool::axisName(int axis) { return axis == 0 ? "x" : axis == 1 ? "y" : "z"; }

std::optional<glm::mat4> SectionTool::machineToWorld() {
    const RuntimeController* rc = RuntimeController::RC;
    const GameObject* shown = GameObject::findWithTag("machine");
    if (!rc || !shown) return std::nullopt;
    const glm::mat4 inModel = rc->inModel(*shown);
    // A matrix flattened along some direction has no inverse, so callers get nothing, just as when
    // no model is shown.
    if (glm::determinant(glm::mat3(inModel)) == 0.0f) return std::nullopt;
    // Read right to left: the inverse takes machine coordinates into the shown object's own space,
    // and localToWorld places them as that object now stands.
    return shown->transform().localToWorld() * glm::inverse(inModel);
}

std::optional<glm::vec2> SectionTool::range(int axis) const {
    const auto toWorld = machineToWorld();
    const GameObject* shown = GameObject::findWithTag("machine");
    if (!toWorld || !shown || axis < 0 || axis > 2) return std::nullopt;
    const engine::Bounds world = PartLocator::shownBounds(*shown);
    if (world.empty()) return std::nullopt;
    const engine::Bounds local = world.transformed(glm::inverse(*toWorld));
    return glm::vec2(local.min[axis], local.max[axis]);
}

std::optional<SectionTool::Handle> SectionTool::handle(std::size_t number) const {
    if (number < 1 || number > planes_.size()) return std::nullopt;
    const auto toWorld = machineToWorld();
    const GameObject* shown = GameObject::findWithTag("machine");
    if (!toWorld || !shown) return std::nullopt;
    const engine::Bounds world = PartLocator::shownBounds(*shown);
    if (world.empty()) return std::nullopt;
    const engine::Bounds local = world.transformed(glm::inverse(*toWorld));
    const Plane& p = planes_[number - 1];
    glm::vec3 centre = (local.min + local.max) * 0.5f;
    // Only the plane's axis changes: for a box from (0, 0, 0) to (4, 2, 2) and an x plane at 1,
    // centre is (1, 1, 1) and on is (2, 1, 1).
    centre[p.axis] = p.offset;
    glm::vec3 on = centre;
    on[p.axis] += 1.0f;
    return Handle{glm::vec3(*toWorld * glm::vec4(centre, 1.0f)), glm::vec3(*toWorld * glm::vec4(on, 1.0f))};
}

std::optional<std::size_t> SectionTool::add(int axis, std::optional<float> offset) {
    if (planes_.size() >= kMaxPlanes || axis < 0 || axis > 2) return std::nullopt;
    if (offset && !std::isfinite(*offset)) return std::nullopt;
    // Asked for even when an offset is given, so no plane is added without a shown model. The
    // given offset itself is not clamped to the extent.
    const auto extent = range(axis);
    if (!extent) return std::nullopt;
    planes_.push_back(Plane{axis, offset ? *offset : (extent->x + extent->y) * 0.5f, false});
    log("added", planes_.size());
    publish();
    return planes_.size();
}

std::optional<std::size_t> SectionTool::addFacingCamera() {
    const auto toWorld = machineToWorld();
    const engine::Camera* camera = engine::Camera::main();
    if (!toWorld || !camera) return std::nullopt;
    // The view's direction in the machine's coordinates picks the axis and the side kept.
    const glm::vec3 view = glm::inverse(glm::mat3(*toWorld)) * camera->transform().forward();
    int axis = 0;
    for (int a = 1; a < 3; ++a)
        if (std::abs(view[a]) > std::abs(view[axis])) axis = a;
    const auto number = add(axis);
    // add() keeps the + side, which is the far side only when the view runs towards +. A view of
    // (0.2, -0.9, 0.3) picks y and flips it, keeping -y; on a tie the earlier axis stays.
    if (number && view[axis] < 0.0f) flip(*number);
    return number;
}

bool SectionTool::move(std::size_t number, float offset) {
    // A NaN or infinite offset is refused before it can reach the clip planes. Moves are not
    // logged here, since a drag makes many; settled() logs the resting place.
    if (number < 1 || number > planes_.size() || !std::isfinite(offset)) return false;
    planes_[number - 1].offset = offset;
    publish();
    return true;
}

void SectionTool::settled(std::size_t number) const {
    if (number >= 1 && number <= planes_.size()) log("moved", number);
}

bool SectionTool::flip(std::size_t number) {
    if (number < 1 || number > planes_.size()) return false;
    planes_[number - 1].flipped = !planes_[number - 1].flipped;
    log("flipped", number);
    publish();
    return true;
}

bool SectionTool::turn(std::size_t number) {
    if (number < 1 || number > planes_.size()) return false;
    Plane& p = planes_[number - 1];
    p.axis = (p.axis + 1) % 3;
    // The old offset was measured along the old axis, so it is replaced by the new axis's middle:
    // an extent of 2 to 6 gives 4. Without a shown model the old number stays.
    if (const auto extent = range(p.axis)) p.offset = (extent->x + extent->y) * 0.5f;
    log("turned", number);
    publish();
    return true;
}

bool SectionTool::remove(std::size_t number) {
    if (number < 1 || number > planes_.size()) return false;
    planes_.erase(planes_.begin() + static_cast<std::ptrdiff_t>(number - 1));
    // Written directly because log() reads the plane from planes_, where it no longer stands.
    Log::line("[SectionTool] Plane " + std::to_string(number) + " removed");
    publish();
    return true;
}

void SectionTool::clear() {
    if (!planes_.empty()) Log::line("[SectionTool] Planes cleared");
    planes_.clear();
    // Publishing the empty list sets the renderer's count to 0, which ends the cutting.
    publish();
}

void SectionTool::update() { publish(); }

void SectionTool::onDestroy() {
    // The count lives in the render style, not in this component, so it would go on cutting after
    // the tool is gone.
    if (engine::RenderModule* render = engine::RenderModule::current()) render->style().clipPlaneCount = 0;
}

std::vector<glm::vec4> SectionTool::worldPlanes() const {
    std::vector<glm::vec4> out;
    const auto toWorld = planes_.empty() ? std::nullopt : machineToWorld();
    if (!toWorld) return out;
    // A plane (n, w) keeps dot(n, p) + w >= 0; over p = M^-1 q it becomes M^-T (n, w) in q.
    const glm::mat4 toPlanes = glm::transpose(glm::inverse(*toWorld));
    for (const Plane& p : planes_) {
        glm::vec4 machine(0.0f);
        machine[p.axis] = p.flipped ? -1.0f : 1.0f;
        // For x at 2 this gives (1, 0, 0, -2): a point at x = 3 yields 1 and is kept. Flipped,
        // (-1, 0, 0, 2) yields -1 and it is cut.
        machine.w = p.flipped ? p.offset : -p.offset;
        const glm::vec4 world = toPlanes * machine;
        const float length = glm::length(glm::vec3(world));
        // Also drops a NaN length. With a world scale of 2, (1, 0, 0, -2) becomes (0.5, 0, 0, -2),
        // and dividing by 0.5 gives (1, 0, 0, -4): machine 2 lies at world 4.
        if (!(length > 0.0f) || !std::isfinite(length)) continue;
        out.push_back(world / length);  // w a distance in world units
    }
    return out;
}

void SectionTool::publish() const {
    engine::RenderModule* render = engine::RenderModule::current();
    if (!render) return;
    engine::RenderStyle& style = render->style();
    const std::vector<glm::vec4> world = worldPlanes();
    // Capped before the copy so that it cannot run past the style's array.
    style.clipPlaneCount = std::min(world.size(), engine::RenderStyle::kMaxClipPlanes);
    std::copy_n(world.begin(), style.clipPlaneCount, style.clipPlanes.begin());
}

void SectionTool::log(const char* what, std::size_t n) const {
    // Needs n from 1 to planes_.size(); callers check the number or have just added the plane.
    const Plane& p = planes_[n - 1];
    Log::line("[SectionTool] Plane " + std::to_string(n) + " " + what + ": " + axisName(p.axis) + " at " +
              number(p.offset) + (p.flipped ? ", keeping -" : ", keeping +") + axisName(p.axis));
}
