/*
 * Gathers glTF materials, meshes and nodes in one tinygltf model, with all vertex and index bytes
 * going into a separate byte array. Each add call returns the index of what it appended, and later
 * calls refer to it by that index: materials before the meshes that use them, meshes and parents
 * before their nodes. Buffer views point at buffer 0 from the start, but that buffer exists only
 * once build() copies the bytes in and hands the model to TinyGltfWriter.
 */
#include "tools/modelgen/GlbBuilder.h"

#include <cstring>

#include <tiny_gltf.h>

#include "tools/modelgen/TinyGltfWriter.h"

namespace tools {

struct GlbBuilder::State {
    tinygltf::Model model;
    std::vector<unsigned char> bin;
};

namespace {

// Pads with zeros to a multiple of 4 before copying, since glTF wants accessor data aligned to its
// component size and 16-bit indices can leave an odd end: with 6 bytes present, (6 + 3) & ~3 = 8,
// so the new block starts at 8. The returned offset stays valid as the array grows, where a
// pointer would not.
std::size_t appendBytes(std::vector<unsigned char>& bin, const void* data, std::size_t size) {
    bin.resize((bin.size() + 3) & ~std::size_t{3}, 0);
    const std::size_t offset = bin.size();
    bin.resize(offset + size);
    std::memcpy(bin.data() + offset, data, size);
    return offset;
}

int addView(tinygltf::Model& model, std::size_t offset, std::size_t length, int target) {
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = offset;
    view.byteLength = length;
    view.target = target;
    model.bufferViews.push_back(view);
    return static_cast<int>(model.bufferViews.size() - 1);
}

}  // namespace

// The single scene is made here because addNode puts roots into scenes[0] without checking.
GlbBuilder::GlbBuilder() : state_(std::make_unique<State>()) {
    state_->model.asset.version = "2.0";
    state_->model.asset.generator = "PartsView modelgen";
    state_->model.scenes.emplace_back();
    state_->model.defaultScene = 0;
}

GlbBuilder::~GlbBuilder() = default;

int GlbBuilder::addMaterial(const std::string& name, const glm::vec4& rgba, float metallic, float roughness) {
    tinygltf::Material m;
    m.name = name;
    m.pbrMetallicRoughness.baseColorFactor = {rgba.r, rgba.g, rgba.b, rgba.a};
    m.pbrMetallicRoughness.metallicFactor = metallic;
    m.pbrMetallicRoughness.roughnessFactor = roughness;
    state_->model.materials.push_back(m);
    return static_cast<int>(state_->model.materials.size() - 1);
}

int GlbBuilder::addMesh(const std::string& name, const MeshGeometry& geometry, int material) {
    tinygltf::Model& model = state_->model;
    std::vector<unsigned char>& bin = state_->bin;
    const std::size_t count = geometry.positions.size();

    // glTF requires min and max on the POSITION accessor; the inverted start values let the first
    // vertex set both.
    glm::vec3 lo(1e30f);
    glm::vec3 hi(-1e30f);
    for (const glm::vec3& p : geometry.positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    tinygltf::Accessor position;
    position.bufferView = addView(model, appendBytes(bin, geometry.positions.data(), count * sizeof(glm::vec3)),
                                  count * sizeof(glm::vec3), TINYGLTF_TARGET_ARRAY_BUFFER);
    position.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
    position.count = count;
    position.type = TINYGLTF_TYPE_VEC3;
    position.minValues = {lo.x, lo.y, lo.z};
    position.maxValues = {hi.x, hi.y, hi.z};
    model.accessors.push_back(position);
    const int positionIndex = static_cast<int>(model.accessors.size() - 1);

    tinygltf::Accessor normal;
    // The length comes from the position count, so normals must hold one entry per position.
    normal.bufferView = addView(model, appendBytes(bin, geometry.normals.data(), count * sizeof(glm::vec3)),
                                count * sizeof(glm::vec3), TINYGLTF_TARGET_ARRAY_BUFFER);
    normal.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
    normal.count = count;
    normal.type = TINYGLTF_TYPE_VEC3;
    model.accessors.push_back(normal);
    const int normalIndex = static_cast<int>(model.accessors.size() - 1);

    // 16-bit indices where they fit: they halve the index bytes of most parts.
    tinygltf::Accessor index;
    // At 65535 vertices the highest index is 65534, which keeps 65535 free: glTF reserves it as
    // the primitive restart value.
    if (count <= 65535) {
        std::vector<std::uint16_t> small(geometry.indices.begin(), geometry.indices.end());
        index.bufferView = addView(model, appendBytes(bin, small.data(), small.size() * 2), small.size() * 2,
                                   TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
        index.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
    } else {
        index.bufferView = addView(model, appendBytes(bin, geometry.indices.data(), geometry.indices.size() * 4),
                                   geometry.indices.size() * 4, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
        index.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
    }
    index.count = geometry.indices.size();
    index.type = TINYGLTF_TYPE_SCALAR;
    model.accessors.push_back(index);

    tinygltf::Primitive primitive;
    primitive.attributes["POSITION"] = positionIndex;
    primitive.attributes["NORMAL"] = normalIndex;
    primitive.indices = static_cast<int>(model.accessors.size() - 1);
    primitive.material = material;
    primitive.mode = TINYGLTF_MODE_TRIANGLES;
    tinygltf::Mesh mesh;
    mesh.name = name;
    mesh.primitives.push_back(primitive);
    model.meshes.push_back(mesh);
    return static_cast<int>(model.meshes.size() - 1);
}

int GlbBuilder::addNode(const std::string& name, int parent, const glm::vec3& translation, int mesh, const glm::quat& rotation,
                        const glm::vec3& scale) {
    tinygltf::Model& model = state_->model;
    tinygltf::Node node;
    node.name = name;
    node.mesh = mesh;
    // Translation, rotation and scale are written only when they differ from glTF's defaults,
    // which keeps the JSON small.
    if (translation != glm::vec3(0.0f)) node.translation = {translation.x, translation.y, translation.z};
    // glm's constructor takes w first, while glTF stores x, y, z, w.
    if (rotation != glm::quat(1.0f, 0.0f, 0.0f, 0.0f)) node.rotation = {rotation.x, rotation.y, rotation.z, rotation.w};
    if (scale != glm::vec3(1.0f)) node.scale = {scale.x, scale.y, scale.z};
    model.nodes.push_back(node);
    const int index = static_cast<int>(model.nodes.size() - 1);
    if (parent < 0) {
        model.scenes[0].nodes.push_back(index);
    } else {
        // Looked up by index after the push_back, which may have moved the nodes in memory.
        model.nodes[static_cast<std::size_t>(parent)].children.push_back(index);
    }
    return index;
}

// Can be called again, also after further adds: the old buffer is dropped and the bytes are
// copied, not moved, so the collected state survives.
std::vector<std::uint8_t> GlbBuilder::build() {
    tinygltf::Model& model = state_->model;
    model.buffers.clear();
    tinygltf::Buffer buffer;
    state_->bin.resize((state_->bin.size() + 3) & ~std::size_t{3}, 0);
    buffer.data = state_->bin;
    model.buffers.push_back(std::move(buffer));
    return TinyGltfWriter::writeGlb(model);
}

}  // namespace tools
