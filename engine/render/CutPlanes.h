#pragma once

#include <array>
#include <cstddef>

#include <glm/glm.hpp>

#include "engine/core/Bounds.h"

namespace engine {

// The cutting planes of a frame, in world space: what lies where `dot(plane.xyz, p) + plane.w < 0`
// for any of them is cut away. Tells for a box whether it is kept whole, cut away whole, or cut
// (only a cut part needs a cap; one cut away need not be drawn).
class CutPlanes {
public:
    enum class Side { Kept, Gone, Cut };
    static constexpr std::size_t kMax = 3;

    CutPlanes() = default;
    CutPlanes(const glm::vec4* planes, std::size_t count);

    bool any() const { return count_ > 0; }
    Side side(const Bounds& box) const;

private:
    std::array<glm::vec4, kMax> planes_{};
    std::size_t count_ = 0;
};

}  // namespace engine
