#pragma once

#include <string_view>

#include "engine/assets/gltf/GltfDocument.h"

namespace engine::assets {

class LoadBudget;

// Reads a glTF file's JSON into a GltfDocument in one forward pass (simdjson's On-Demand
// parser: no tree of the JSON is ever built), booking every element it keeps with `budget`.
// The large arrays are handed to simdjson in runs of elements of about a megabyte, so its
// buffers stay that size however large the file: a million-part model's JSON is hundreds of MB.
// Members the loader does not use are skipped unread. JSON that is not well formed where it is
// read, or a member of the wrong kind (a string for an index, a count below zero), throws
// GltfError naming it.
class GltfJsonReader {
public:
    static void read(std::string_view json, GltfDocument& document, LoadBudget& budget);
};

}  // namespace engine::assets
