/*
 * Generates a grid of tilted closed cylinders and a set of rays aimed at it. The constructor draws
 * sizes and tilts from one seeded generator, fills the grid row by row, then turns points on an
 * imagined camera's screen into rays. The constructor is private, so callers share the one const
 * instance that get() hands out.
 */
#include "SyntheticModel.h"

#include <cmath>
#include <random>

#include <glm/gtc/matrix_transform.hpp>

namespace physics_bench {
namespace {

SyntheticModel::Part cylinder(float radius, float height) {
    SyntheticModel::Part part;
    const int n = SyntheticModel::kSegments;
    for (int i = 0; i < n; ++i) {
        const float angle = 2.0f * 3.14159265f * static_cast<float>(i) / static_cast<float>(n);
        const float x = radius * std::cos(angle);
        const float y = radius * std::sin(angle);
        // Segment i owns vertices 2i (back) and 2i + 1 (front); the index arithmetic below relies
        // on this pairing.
        part.positions.emplace_back(x, y, -0.5f * height);  // 0 .. n-1: back ring
        part.positions.emplace_back(x, y, 0.5f * height);   // front ring, interleaved
    }
    const auto backCentre = static_cast<std::uint32_t>(part.positions.size());
    part.positions.emplace_back(0.0f, 0.0f, -0.5f * height);
    part.positions.emplace_back(0.0f, 0.0f, 0.5f * height);
    const std::uint32_t frontCentre = backCentre + 1;
    for (int i = 0; i < n; ++i) {
        const auto b0 = static_cast<std::uint32_t>(2 * i);
        const auto f0 = b0 + 1;
        // The modulo closes the ring: with 25 segments, i = 24 joins vertices 48 and 49 to 0 and
        // 1.
        const auto b1 = static_cast<std::uint32_t>(2 * ((i + 1) % n));
        const auto f1 = b1 + 1;
        part.indices.insert(part.indices.end(), {b0, b1, f1, b0, f1, f0});  // side, outward
        part.indices.insert(part.indices.end(), {frontCentre, f0, f1});      // front cap, +z
        part.indices.insert(part.indices.end(), {backCentre, b1, b0});       // back cap, -z
    }
    return part;
}

}  // namespace

SyntheticModel::SyntheticModel() {
    // The pick rays draw from this generator after the parts do, so an extra draw per part changes
    // the rays too.
    std::mt19937 random(20000);
    std::uniform_real_distribution<float> radius(0.9f, 1.4f);
    std::uniform_real_distribution<float> height(1.0f, 2.5f);
    std::uniform_real_distribution<float> tilt(-20.0f, 20.0f);
    parts.reserve(static_cast<std::size_t>(kColumns) * kRows);
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            Part part = cylinder(radius(random), height(random));
            // The tilt applies first, about the part's own centre, and the translation then moves
            // it to its cell.
            part.world = glm::rotate(glm::translate(glm::mat4(1.0f), {static_cast<float>(column) * kSpacing, static_cast<float>(row) * kSpacing, 0.0f}),
                                     glm::radians(tilt(random)), glm::vec3(0.0f, 1.0f, 0.0f));
            parts.push_back(std::move(part));
        }
    }

    // A landscape camera in front of the grid's middle, framing it as the viewer frames a model.
    const glm::vec3 middle(kColumns / 2 * kSpacing, kRows / 2 * kSpacing, 0.0f);  // a part's centre
    const glm::vec2 screen(1920.0f, 1080.0f);
    // From 300 away, 60 degrees shows about 346 units of height, enough for the grid's 297 between
    // outer centres.
    const glm::mat4 view = glm::lookAt(middle + glm::vec3(0.0f, 0.0f, 300.0f), middle, glm::vec3(0.0f, 1.0f, 0.0f));
    const glm::mat4 proj = glm::perspective(glm::radians(60.0f), screen.x / screen.y, 0.1f, 2000.0f);
    std::uniform_real_distribution<float> x(0.0f, screen.x);
    std::uniform_real_distribution<float> y(0.0f, screen.y);
    for (int i = 0; i < 1024; ++i) {
        pickRays.push_back(engine::screenPointToRay({x(random), y(random)}, screen, view, proj));
    }
    centreRay = engine::screenPointToRay(0.5f * screen, screen, view, proj);
    // Starts outside the corner part, whose radius is at most 1.4, and runs in the plane of the
    // parts' centres.
    grazingRay = {{-5.0f, -5.0f, 0.0f}, glm::normalize(glm::vec3(kColumns * kSpacing, kRows * kSpacing, 0.0f))};
}

std::size_t SyntheticModel::triangleCount() const {
    std::size_t total = 0;
    for (const Part& part : parts) {
        total += part.indices.size() / 3;
    }
    return total;
}

const SyntheticModel& SyntheticModel::get() {
    // Initialised on the first call; threads arriving meanwhile wait for it to finish.
    static const SyntheticModel model;
    return model;
}

}  // namespace physics_bench
