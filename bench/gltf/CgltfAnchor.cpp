/*
 * Parses a .glb with cgltf and unpacks its accessors into two scratch vectors, counting triangles
 * from the indices. The define makes cgltf.h emit its function bodies here, so it must precede the
 * include and stand in one source file of the program.
 */
#define CGLTF_IMPLEMENTATION
#include "CgltfAnchor.h"

#include <vector>

#include <cgltf.h>

long long CgltfAnchor::parseAndUnpack(std::span<const std::uint8_t> glb) {
    cgltf_options options{};
    cgltf_data* data = nullptr;
    if (cgltf_parse(&options, glb.data(), glb.size(), &data) != cgltf_result_success) return -1;
    if (cgltf_load_buffers(&options, data, nullptr) != cgltf_result_success) {
        // The parse has already allocated data, so this exit has to free it too.
        cgltf_free(data);
        return -1;
    }
    long long triangles = 0;
    std::vector<float> floats;
    std::vector<std::uint32_t> indices;
    for (cgltf_size m = 0; m < data->meshes_count; ++m) {
        const cgltf_mesh& mesh = data->meshes[m];
        for (cgltf_size p = 0; p < mesh.primitives_count; ++p) {
            const cgltf_primitive& primitive = mesh.primitives[p];
            for (cgltf_size a = 0; a < primitive.attributes_count; ++a) {
                const cgltf_accessor* accessor = primitive.attributes[a].data;
                // Resizing the same vector for each accessor reuses its capacity, which keeps
                // repeated allocation out of the work.
                floats.resize(accessor->count * cgltf_num_components(accessor->type));
                cgltf_accessor_unpack_floats(accessor, floats.data(), floats.size());
            }
            if (primitive.indices) {
                indices.resize(primitive.indices->count);
                cgltf_accessor_unpack_indices(primitive.indices, indices.data(), sizeof(std::uint32_t), indices.size());
                // Three indices make one triangle, so 36 indices add 12.
                triangles += static_cast<long long>(indices.size() / 3);
            }
        }
    }
    cgltf_free(data);
    return triangles;
}
