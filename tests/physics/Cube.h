#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

namespace physics_test {

// A unit cube centred on the origin, counter-clockwise outward faces, in this triangle order:
// +z (0, 1), -z (2, 3), +x (4, 5), -x (6, 7), +y (8, 9), -y (10, 11).
struct Cube {
    std::vector<glm::vec3> positions;
    std::vector<std::uint32_t> indices;

    Cube() {
        for (int i = 0; i < 8; ++i) {
            positions.emplace_back((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
        }
        indices = {4, 5, 7, 4, 7, 6,  0, 2, 3, 0, 3, 1,  1, 3, 7, 1, 7, 5,
                   0, 4, 6, 0, 6, 2,  2, 6, 7, 2, 7, 3,  0, 1, 5, 0, 5, 4};
    }
};

}  // namespace physics_test
