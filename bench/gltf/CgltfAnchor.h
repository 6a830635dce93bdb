#pragma once

#include <cstdint>
#include <span>

// cgltf 1.15 (the single header kept in ../shared/anchors/cgltf, benchmarks only): parse a .glb
// from memory and unpack every primitive's attributes to floats and its indices to 32 bits,
// the work the app's loader does to make its arrays. Returns the number of triangles, -1 when
// cgltf refuses the file.
class CgltfAnchor {
public:
    static long long parseAndUnpack(std::span<const std::uint8_t> glb);
};
