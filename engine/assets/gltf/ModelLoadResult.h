#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/gltf/ModelData.h"

namespace engine::assets {

// Outcome of a load: either a complete model or an error text, never half a model.
struct ModelLoadResult {
    std::optional<ModelData> model;   // set only on success
    std::string error;                // set only on failure: one line a person can act on
    std::vector<std::string> warnings;  // things ignored on the way (unknown extensions, ...)
    bool tooLarge = false;            // refused for memory (LoadBudget), not for damage
    std::uint64_t bytesBooked = 0;    // memory booked with LoadBudget on the way

    bool ok() const { return model.has_value(); }
};

}  // namespace engine::assets
