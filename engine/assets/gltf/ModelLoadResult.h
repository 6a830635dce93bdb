#pragma once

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

    bool ok() const { return model.has_value(); }
};

}  // namespace engine::assets
