#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "engine/assets/gltf/LoadOptions.h"
#include "engine/assets/gltf/ModelLoadResult.h"

namespace engine::assets {

// Loads glTF 2.0 into ModelData. Never throws and never crashes on bad input: a file that is
// cut, has a wrong magic, bad offsets or out-of-range accessors or indices, or needs an
// extension this loader lacks gives a result with an error text (and one log line).
// Memory is booked with a LoadBudget derived from the file's size before it is taken: a file
// that would need more is refused with `tooLarge` set, whatever it declares. The JSON is read
// in one pass without a tree of it (GltfJsonReader), and accessors are converted from the
// binary chunk where it lies: the bytes given are never copied.
//
// Supported: .glb and .gltf, KHR_draco_mesh_compression, EXT_meshopt_compression and
// KHR_meshopt_compression, KHR_mesh_quantization, sparse accessors, EXT_mesh_gpu_instancing
// (each instance becomes a child node "<name> <i>"), KHR_materials_unlit. Unknown optional
// extensions are ignored. A skinned mesh is posed once, in its rest pose; animations, morph
// targets, cameras and lights are not loaded.
//
// The tree: the chosen scene's roots in order; a node that carries only a camera or a light and
// has no mesh below it is left out (exporters put the camera before the assembly).
//
// Names: a node keeps its own name from the file, duplicates included (they are the author's).
// A node without a name takes its mesh's name, else "Node <index in the file>". Such derived
// names are made unique within the model by appending " (2)", " (3)", ... in tree order, so
// search and basket lines tell unnamed CAD parts apart. The same file always gives the same
// names. Derived names never contain "/".
class GltfLoader {
public:
    // A bundle in memory, .glb (or .gltf JSON with embedded data: URIs). External files are
    // never read here: a bundle from the network must not reach into the device's files.
    static ModelLoadResult loadFromMemory(std::span<const std::uint8_t> bytes,
                                          const LoadOptions& options = {});

    // A .glb or .gltf file; a .gltf may use files beside it (only inside its own folder). The
    // file is mapped read-only for the load, and its pages are handed back as they are read:
    // it must not be changed or cut while the call runs.
    static ModelLoadResult loadFromFile(const std::filesystem::path& path,
                                        const LoadOptions& options = {});
};

}  // namespace engine::assets
