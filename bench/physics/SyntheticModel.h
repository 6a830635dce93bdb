#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/render/Ray.h"

namespace physics_bench {

// A machine-sized stand-in: 20,000 parts of 100 triangles each (closed cylinders of slightly
// different sizes, each its own mesh), tilted a little and placed on a 200 x 100 grid, facing +z.
struct SyntheticModel {
    struct Part {
        std::vector<glm::vec3> positions;      // the part's own space
        std::vector<std::uint32_t> indices;
        glm::mat4 world{1.0f};
    };

    static constexpr int kColumns = 200;
    static constexpr int kRows = 100;
    static constexpr float kSpacing = 3.0f;
    static constexpr int kSegments = 25;
    static constexpr int kTrianglesPerPart = 4 * kSegments;  // two per side quad, one per cap sector

    std::vector<Part> parts;
    std::vector<engine::Ray> pickRays;         // taps spread over a camera's screen
    engine::Ray centreRay;                     // the tap in the middle of the screen
    engine::Ray grazingRay;                    // across the whole grid, in its plane

    std::size_t triangleCount() const;

    // Built once per process: the model takes a while and every benchmark reads the same one.
    static const SyntheticModel& get();

private:
    SyntheticModel();
};

}  // namespace physics_bench
