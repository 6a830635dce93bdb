#pragma once

#include <string_view>

#include "engine/assets/gltf/GltfDocument.h"

namespace engine::assets {

class LoadBudget;

// Reads a glTF file's JSON into a GltfDocument in one forward pass (simdjson's On-Demand
// parser: no tree of the JSON is ever built), booking every element it keeps with `budget`.
// Members the loader does not use are skipped unread. JSON that is not well formed where it is
// read, or a member of the wrong kind (a string for an index, a count below zero), throws
// GltfError naming it.
class GltfJsonReader {
public:
    // `readable`: how many bytes past `json`'s start may be read (at least its size). With 64
    // bytes to spare (a GLB's BIN chunk follows its JSON) the text is read where it lies;
    // otherwise it is copied once into a padded buffer first.
    static void read(std::string_view json, std::size_t readable, GltfDocument& document, LoadBudget& budget);
};

}  // namespace engine::assets
