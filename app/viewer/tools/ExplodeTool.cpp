/*
 * Spreads the displayed model's groups apart and brings them back, driven by two numbers: the
 * amount asked for and the amount shown now. update() steps the shown amount towards the target
 * and place() turns it into local positions, calling collect() first when it has no groups for the
 * model on screen. collect() records each group's home and direction, and putBack() restores the
 * homes and forgets the groups. Replacing a view puts the groups back but keeps both numbers, so
 * viewShown() can spread the next model equally far.
 */
#include "app/viewer/tools/ExplodeTool.h"

#include <algorithm>
#include <cmath>

#include "app/viewer/PartLocator.h"
#include "engine/core/Bounds.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderGroup.h"

using engine::GameObject;

namespace {

}  // namespace

ExplodeTool* ExplodeTool::ofMainCamera() {
    GameObject* camera = GameObject::find("Main Camera");
    return camera ? camera->getComponent<ExplodeTool>() : nullptr;
}

// NaN would pass through the clamp, so a value that is not finite counts as 0, infinity included;
// 1.7 becomes 1. With smoothly set, only the target changes and update() does the moving.
void ExplodeTool::setAmount(float amount, bool smoothly) {
    target_ = std::clamp(std::isfinite(amount) ? amount : 0.0f, 0.0f, 1.0f);
    if (!smoothly) {
        amount_ = target_;
        place();
    }
}

// The speed is constant: a frame of 0.015 s moves the amount by 0.015 / 0.3 = 0.05. The min and
// max stop it exactly on the target, which the equality test above relies on to end the motion.
void ExplodeTool::update() {
    if (amount_ == target_) return;
    const float step = engine::Time::deltaTime() / kSeconds;
    amount_ = amount_ < target_ ? std::min(target_, amount_ + step) : std::max(target_, amount_ - step);
    place();
}

void ExplodeTool::onDestroy() { putBack(); }

void ExplodeTool::viewReplacing() { putBack(); }

void ExplodeTool::viewShown() { place(); }

// Both numbers go to 0, so the viewShown() that follows finds nothing to spread.
void ExplodeTool::viewReset() {
    target_ = 0.0f;
    amount_ = 0.0f;
    putBack();
}

// The pointer leads into groups_ and is good only until the groups are next collected or put back.
const glm::vec3* ExplodeTool::homePosition(const GameObject& o) const {
    for (const Group& g : groups_)
        if (g.object.get() == &o) return &g.home;
    return nullptr;
}

std::vector<GameObject*> ExplodeTool::groups() const {
    std::vector<GameObject*> out;
    for (const Group& g : groups_)
        if (GameObject* o = g.object.get()) out.push_back(o);
    return out;
}

// Takes the present local positions as the homes, so it must run while the groups are unspread;
// place() calls putBack() first for that reason. With fewer than two children, or nothing shown,
// the list stays empty and nothing moves.
void ExplodeTool::collect() {
    groups_.clear();
    level_.reset();
    GameObject* level = GameObject::findWithTag("machine");
    // A wrapper root (one child) explodes what it wraps, as a tap selects one level down there.
    while (level && level->childCount() == 1 && level->child(0).childCount() > 0) level = &level->child(0);
    if (!level || level->childCount() < 2) return;
    const engine::Bounds all = PartLocator::shownBounds(*level);
    if (all.empty()) return;
    const glm::mat4 toLevel = level->transform().worldToLocal();
    const glm::vec3 centre = glm::vec3(toLevel * glm::vec4(all.center(), 1.0f));
    // Centre and diagonal are measured in the level's own space, because the offsets are added to
    // local positions there.
    const engine::Bounds local = all.transformed(toLevel);
    const float diagonal = glm::length(local.max - local.min);
    level_ = level->handle();
    for (const auto& child : level->children()) {
        const engine::Bounds b = PartLocator::shownBounds(*child);
        if (b.empty()) continue;
        glm::vec3 away = glm::vec3(toLevel * glm::vec4(b.center(), 1.0f)) - centre;
        // With a diagonal of 2, a group's full offset is 0.35 * 2 = 0.7 long, however far it lies
        // from the centre. The threshold also keeps the division away from a zero length.
        const float length = glm::length(away);
        // A group around the centre itself stays where it is.
        away = length > diagonal * 1e-4f ? away / length * (kSpread * diagonal) : glm::vec3(0.0f);
        // Marked as a group that moves as one, so the renderer moves its baked parts with one
        // matrix while the slider is dragged instead of drawing them one by one.
        if (!child->getComponent<engine::RenderGroup>()) child->addComponent<engine::RenderGroup>();
        // The groups are the level's children: the level's space is their parent's.
        groups_.push_back(Group{child->handle(), child->transform().localPosition(), away});
    }
}

void ExplodeTool::place() {
    if (amount_ <= 0.0f) {
        putBack();
        return;
    }
    GameObject* shown = GameObject::findWithTag("machine");
    GameObject* level = level_.get();
    // The recorded groups are stale once their level is gone or no longer lies under the displayed
    // machine.
    if (groups_.empty() || !level || !shown || (level != shown && !level->isDescendantOf(*shown))) {
        putBack();
        collect();
    }
    // Computed from the home each time, never from the last position, so repeated moves add up no
    // error.
    for (const Group& g : groups_)
        if (GameObject* o = g.object.get()) o->transform().setLocalPosition(g.home + g.direction * amount_);
}

// Groups whose object no longer exists are skipped, and a second call finds an empty list and does
// nothing.
void ExplodeTool::putBack() {
    for (const Group& g : groups_)
        if (GameObject* o = g.object.get()) o->transform().setLocalPosition(g.home);
    groups_.clear();
    level_.reset();
}
