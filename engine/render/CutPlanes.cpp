/*
 * Holds up to kMax cutting planes, dropping later ones, and sorts boxes against them.
 */
#include "engine/render/CutPlanes.h"

#include <algorithm>
#include <cmath>

namespace engine {

CutPlanes::CutPlanes(const glm::vec4* planes, std::size_t count) : count_(std::min(count, kMax)) {
    for (std::size_t k = 0; k < count_; ++k) planes_[k] = planes[k];
}

CutPlanes::Side CutPlanes::side(const Bounds& box) const {
    if (box.empty() || count_ == 0) return Side::Kept;
    const glm::vec3 centre = box.center(), half = box.extents();
    Side result = Side::Kept;
    for (std::size_t k = 0; k < count_; ++k) {
        const glm::vec3 n(planes_[k]);
        const float d = glm::dot(n, centre) + planes_[k].w;
        // With n = (0, 1, 0) and half sizes of 1, d = 0.5 spans -0.5 to 1.5: cut.
        const float reach = glm::dot(glm::abs(n), half);
        if (d + reach < 0.0f) return Side::Gone;
        // No early return: a later plane may still remove the box whole.
        if (d - reach < 0.0f) result = Side::Cut;
    }
    return result;
}

}  // namespace engine
