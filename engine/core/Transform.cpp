/*
 * Keeps the local position, rotation and scale as the source of truth and derives the world
 * matrix, rotation and scale from them on demand. Local setters mark the subtree stale, and world
 * getters go through localToWorld, which refreshes stale ancestors before their descendants. World
 * setters convert into the parent's space and end in the local setters. The rule behind all of it
 * is that everything below a stale transform is stale too, so both marking and refreshing can stop
 * early.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "engine/core/GameObject.h"

namespace engine {
namespace {

float wrapDegrees(float d) {
    d = std::fmod(d, 360.0f);
    if (d < 0.0f) d += 360.0f;
    // A tiny negative angle plus 360 can round to exactly 360, which would break the range of 0 up
    // to but not including 360.
    if (d >= 360.0f) d -= 360.0f;
    return d;
}

}  // namespace

Transform* Transform::parent() const {
    GameObject* p = owner_.parent();
    return p ? &p->transform() : nullptr;
}

void Transform::setLocalPosition(const glm::vec3& p) {
    localPosition_ = p;
    markWorldDirty();
}

void Transform::setLocalRotation(const glm::quat& q) {
    // Normalized on each write, so rounding from repeated rotate calls does not build up into a
    // distorted matrix.
    localRotation_ = glm::normalize(q);
    markWorldDirty();
}

void Transform::setLocalScale(const glm::vec3& s) {
    localScale_ = s;
    markWorldDirty();
}

glm::vec3 Transform::localEulerAngles() const { return toEuler(localRotation_); }

void Transform::setLocalEulerAngles(const glm::vec3& degrees) { setLocalRotation(fromEuler(degrees)); }

void Transform::copyLocalFrom(const Transform& other) {
    localPosition_ = other.localPosition_;
    localRotation_ = other.localRotation_;
    localScale_ = other.localScale_;
    markWorldDirty();
}

const glm::mat4& Transform::localToWorld() const {
    if (!worldDirty_) return world_;
    // Most often only this one is stale (a walk over a subtree reaches the parent first).
    if (const Transform* p = parent(); !p || !p->worldDirty_) {
        refreshWorld();
        return world_;
    }
    // The stale part of the chain, from here up to the first clean ancestor, is brought up to
    // date top-down in a loop: a deep tree neither recurses nor is walked twice.
    std::vector<const Transform*> stale;
    for (const Transform* t = this; t && t->worldDirty_; t = t->parent()) stale.push_back(t);
    // Reversed because refreshWorld reads the parent's cached values, which must be current by
    // then.
    for (auto it = stale.rbegin(); it != stale.rend(); ++it) (*it)->refreshWorld();
    return world_;
}

void Transform::refreshWorld() const {
    const glm::mat4 local =
        glm::translate(glm::mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) * glm::scale(glm::mat4(1.0f), localScale_);
    if (const Transform* p = parent()) {
        world_ = p->world_ * local;
        worldRotation_ = p->worldRotation_ * localRotation_;
        // Multiplied per axis. Under an unevenly scaled parent, a rotated child also gets shear in
        // world_, which these three numbers cannot express.
        worldScale_ = p->worldScale_ * localScale_;
    } else {
        world_ = local;
        worldRotation_ = localRotation_;
        worldScale_ = localScale_;
    }
    worldDirty_ = false;
}

std::uint64_t Transform::worldVersion() const {
    localToWorld();  // a clean cache guarantees that the next change bumps the version again
    return version_;
}

void Transform::markWorldDirty() {
    // Counts even when already stale, but the descendants are then not counted again. That is why
    // worldVersion refreshes first: a reader's number belongs to a clean cache, so the next change
    // above it gets through to it.
    ++version_;
    if (worldDirty_) return;  // the whole subtree below is already stale
    worldDirty_ = true;
    std::vector<const GameObject*> stack{&owner_};
    while (!stack.empty()) {
        const GameObject* o = stack.back();
        stack.pop_back();
        for (const auto& child : o->children()) {
            Transform& t = child->transform();
            ++t.version_;
            // Its subtree is stale already, so the walk does not descend into it.
            if (t.worldDirty_) continue;
            t.worldDirty_ = true;
            stack.push_back(child.get());
        }
    }
}

glm::vec3 Transform::position() const { return glm::vec3(localToWorld()[3]); }

glm::quat Transform::rotation() const {
    localToWorld();
    return worldRotation_;
}

glm::vec3 Transform::lossyScale() const {
    localToWorld();
    return worldScale_;
}

glm::vec3 Transform::eulerAngles() const { return toEuler(rotation()); }

void Transform::setPosition(const glm::vec3& p) {
    const Transform* par = parent();
    setLocalPosition(par ? par->inverseTransformPoint(p) : p);
}

void Transform::setRotation(const glm::quat& q) {
    const Transform* par = parent();
    // World rotation is parent * local, so the local one is inverse(parent) * world.
    setLocalRotation(par ? glm::inverse(par->rotation()) * q : q);
}

void Transform::setEulerAngles(const glm::vec3& degrees) { setRotation(fromEuler(degrees)); }

glm::vec3 Transform::transformPoint(const glm::vec3& p) const { return glm::vec3(localToWorld() * glm::vec4(p, 1.0f)); }

glm::vec3 Transform::inverseTransformPoint(const glm::vec3& p) const {
    // Needs an invertible matrix, so no zero scale here or on an ancestor; setPosition depends on
    // this for the parent.
    return glm::vec3(glm::inverse(localToWorld()) * glm::vec4(p, 1.0f));
}

void Transform::translate(const glm::vec3& delta, bool worldSpace) {
    // A local delta is turned but not scaled: (0, 0, 2) moves two world units forward whatever the
    // scale.
    setPosition(position() + (worldSpace ? delta : rotation() * delta));
}

void Transform::rotate(const glm::vec3& eulerDegrees, bool worldSpace) {
    glm::quat q = fromEuler(eulerDegrees);
    if (worldSpace)
        setRotation(q * rotation());
    else
        setLocalRotation(localRotation_ * q);
}

void Transform::rotateAround(const glm::vec3& point, const glm::vec3& axis, float degrees) {
    // An axis of no length cannot be normalized, so the call leaves the transform as it is.
    if (glm::length(axis) < 1e-12f) return;
    glm::quat q = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
    // With the point at the origin, a position of (1, 0, 0) and 90 degrees about Y, the object
    // moves to (0, 0, -1), then turns by the same rotation.
    setPosition(point + q * (position() - point));
    setRotation(q * rotation());
}

void Transform::lookAt(const glm::vec3& target, const glm::vec3& worldUp) {
    glm::vec3 dir = target - position();
    // A target at the object's own position gives no direction, so the rotation stays.
    if (glm::length(dir) < 1e-9f) return;
    dir = glm::normalize(dir);
    glm::vec3 up = glm::length(worldUp) < 1e-9f ? glm::vec3(0, 1, 0) : glm::normalize(worldUp);
    // Looking straight along the up direction: any roll will do, pick a stable one.
    if (std::abs(glm::dot(dir, up)) > 0.9999f) up = std::abs(dir.z) < 0.9f ? glm::vec3(0, 0, 1) : glm::vec3(1, 0, 0);
    setRotation(glm::quatLookAtLH(dir, up));
}

glm::quat Transform::fromEuler(const glm::vec3& d) {
    const glm::vec3 r = glm::radians(d);
    return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
           glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

glm::vec3 Transform::toEuler(const glm::quat& q) {
    // Decomposes R = Ry * Rx * Rz; glm matrices are column-major (m[column][row]).
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    const float r12 = m[2][1];
    // This element is -sin(x). Rounding can push it slightly past 1, where asin would return NaN,
    // hence the clamp.
    float x = std::asin(std::clamp(-r12, -1.0f, 1.0f));
    float y, z;
    if (std::abs(std::cos(x)) > 1e-6f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {  // gimbal lock: fold the roll into the yaw
        z = 0.0f;
        // With x at 90 only yaw minus roll can be recovered: yaw 30 and roll 10 come out here as
        // yaw 20 and roll 0, the same orientation.
        y = std::atan2(-m[0][2], m[0][0]);
    }
    return {wrapDegrees(glm::degrees(x)), wrapDegrees(glm::degrees(y)), wrapDegrees(glm::degrees(z))};
}

}  // namespace engine
