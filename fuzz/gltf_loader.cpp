// A model bundle from the network: the GLB container, the glTF JSON, accessors, Draco and
// meshopt data, pictures, all read by the loader from memory. Whatever the bytes, a model or an
// error text comes back; nothing may crash, leak, or take more than the load budget allows.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/assets/gltf/GltfLoader.h"
#include "engine/assets/gltf/LoadBudget.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietLog();
    using namespace engine::assets;
    const ModelLoadResult result = GltfLoader::loadFromMemory(std::span<const std::uint8_t>(data, size));
    if (result.ok() == !result.error.empty()) __builtin_trap();  // exactly one of model and error
    if (result.bytesBooked > LoadBudget(size).limit()) __builtin_trap();
    if (result.ok()) {
        for (const NodeData& node : result.model->nodes)
            if (node.mesh >= static_cast<int>(result.model->meshes.size()) || node.name.empty()) __builtin_trap();
    }
    return 0;
}
