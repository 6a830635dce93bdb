#pragma once

#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

class GameObject;

// Placement of a scene object relative to its parent.
// Conventions (those of the scene files and of the app's camera code): Y is up, +Z is forward,
// +X is right, the world is left-handed. Euler angles are in degrees, reported in 0..360, and
// applied in the order Z, then X, then Y (rotation = Ry * Rx * Rz): a positive X angle tilts
// forward downwards, a positive Y angle turns forward towards +X.
class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return owner_; }
    Transform* parent() const;

    // Local placement.
    const glm::vec3& localPosition() const { return localPosition_; }
    const glm::quat& localRotation() const { return localRotation_; }
    const glm::vec3& localScale() const { return localScale_; }
    void setLocalPosition(const glm::vec3& p);
    void setLocalRotation(const glm::quat& q);
    void setLocalScale(const glm::vec3& s);
    glm::vec3 localEulerAngles() const;
    void setLocalEulerAngles(const glm::vec3& degrees);
    void copyLocalFrom(const Transform& other);

    // World placement (cached; recomputed after any change above it in the tree).
    glm::vec3 position() const;
    glm::quat rotation() const;
    glm::vec3 lossyScale() const;
    glm::vec3 eulerAngles() const;
    void setPosition(const glm::vec3& p);
    void setRotation(const glm::quat& q);
    void setEulerAngles(const glm::vec3& degrees);
    const glm::mat4& localToWorld() const;
    glm::mat4 worldToLocal() const { return glm::inverse(localToWorld()); }

    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }

    glm::vec3 transformPoint(const glm::vec3& p) const;
    glm::vec3 inverseTransformPoint(const glm::vec3& p) const;

    void translate(const glm::vec3& delta, bool worldSpace = false);
    // Turns by Euler degrees about local axes (default) or world axes.
    void rotate(const glm::vec3& eulerDegrees, bool worldSpace = false);
    // Turns about a world axis through a world point.
    void rotateAround(const glm::vec3& point, const glm::vec3& axis, float degrees);
    // Points forward at the target, keeping the up side towards worldUp.
    void lookAt(const glm::vec3& target, const glm::vec3& worldUp = glm::vec3(0, 1, 0));

    // Incremented whenever the world placement may have changed; lets caches compare cheaply.
    std::uint64_t worldVersion() const;

    // Called by GameObject when the parent changes; marks this subtree's world cache stale.
    void markWorldDirty();

    static glm::quat fromEuler(const glm::vec3& degrees);
    static glm::vec3 toEuler(const glm::quat& q);

private:
    friend class GameObject;
    GameObject& owner_;
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
    void refreshWorld() const;  // from the parent's world placement, which must be up to date
    mutable glm::mat4 world_{1.0f};
    mutable glm::quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    mutable glm::vec3 worldScale_{1.0f};
    mutable bool worldDirty_ = true;
    std::uint64_t version_ = 0;
};

}  // namespace engine
