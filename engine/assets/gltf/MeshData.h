#pragma once

#include <string>
#include <vector>

#include "engine/core/Bounds.h"
#include "engine/assets/gltf/PrimitiveData.h"

namespace engine::assets {

// Immutable geometry, shared through std::shared_ptr<const MeshData> by every node that uses
// it and by every copy of the model, so a copy costs nodes, not vertices.
struct MeshData {
    std::string name;             // as in the file, may be empty
    std::vector<PrimitiveData> primitives;
    Bounds bounds;                // union of the primitives' bounds, in mesh space

    std::size_t triangleCount() const;
    std::size_t vertexCount() const;
    // Bytes of the vertex attributes and indices held by this mesh.
    std::size_t byteSize() const;
};

}  // namespace engine::assets
