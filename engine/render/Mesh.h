#pragma once

#include <memory>
#include <string_view>

#include "engine/core/FieldCodec.h"
#include "engine/render/MeshData.h"

namespace engine {

// A shared, immutable mesh: copying a Mesh copies a pointer, never vertices.
class Mesh {
public:
    Mesh() = default;
    explicit Mesh(std::shared_ptr<const MeshData> data) : data_(std::move(data)) {}

    // Completes the data (normals, one submesh, bounds), packs what only shading reads and freezes it.
    static Mesh create(MeshData data);
    // Built-in shapes, each made once per run: "Cube" (1 unit, centred), "Quad" (1 unit in the
    // XY plane facing -Z, towards a default camera), "Sphere" (diameter 1).
    static Mesh primitive(std::string_view name);

    const MeshData* data() const { return data_.get(); }
    const std::shared_ptr<const MeshData>& shared() const { return data_; }
    explicit operator bool() const { return data_ != nullptr; }
    std::size_t subMeshCount() const { return data_ ? data_->submeshes.size() : 0; }
    Bounds bounds() const { return data_ ? data_->bounds : Bounds{}; }

private:
    std::shared_ptr<const MeshData> data_;
};

// Scene files name a built-in shape ("Cube", "Quad", "Sphere").
template <>
struct FieldCodec<Mesh> {
    static bool read(const DataValue& v, SceneLoadContext& ctx, Mesh& out);
};

}  // namespace engine
