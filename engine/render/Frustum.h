#pragma once

#include <glm/glm.hpp>

#include "engine/core/Bounds.h"

namespace engine {

// The six planes of a view-projection matrix, for leaving out what lies wholly outside.
class Frustum {
public:
    explicit Frustum(const glm::mat4& viewProj);
    // False only when the box is certainly out of view (an empty box counts as in view).
    bool mayContain(const Bounds& box) const;

private:
    glm::vec4 planes_[6];
};

}  // namespace engine
