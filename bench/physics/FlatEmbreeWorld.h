#pragma once

#include <cstdint>
#include <optional>

#include <embree3/rtcore.h>

#include "engine/render/Ray.h"
#include "SyntheticModel.h"

namespace physics_bench {

// The bound for the instanced world: all triangles in world space in one Embree hierarchy,
// on a device of its own. Allows no copies and no moves without a full rebuild.
class FlatEmbreeWorld {
public:
    explicit FlatEmbreeWorld(const SyntheticModel& model);
    ~FlatEmbreeWorld();
    FlatEmbreeWorld(const FlatEmbreeWorld&) = delete;
    FlatEmbreeWorld& operator=(const FlatEmbreeWorld&) = delete;

    // The index of the nearest part hit.
    std::optional<std::uint64_t> pick(const engine::Ray& ray) const;

private:
    RTCDevice device_ = nullptr;
    RTCScene scene_ = nullptr;
};

}  // namespace physics_bench
