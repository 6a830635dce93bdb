#include "engine/assets/bundle/ModelBundle.h"

#include <cmath>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/matrix_decompose.hpp>
#include <vector>

#include "engine/assets/gltf/GltfLoader.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"

namespace engine {
namespace {

// glTF is right-handed, the engine left-handed: mirror along Z. A glTF model's front looks
// along +Z, towards a viewer on that side; in the engine it then looks along -Z, towards a
// camera that stands in front of it looking along +Z, as the viewer's does.
glm::vec3 mirror(glm::vec3 v) { return {v.x, v.y, -v.z}; }
glm::quat mirror(glm::quat q) { return glm::quat(q.w, -q.x, -q.y, q.z); }


Mesh convertMesh(const assets::MeshData& source) {
    MeshData out;
    out.name = source.name;
    // Vertex colours and tangents only where every primitive has them (the rest would need
    // made-up values): white and no normal map otherwise.
    bool colors = true, tangents = true, uvs = false;
    std::size_t vertexCount = 0, indexCount = 0;
    for (const auto& p : source.primitives) {
        colors = colors && p.colors.size() == p.positions.size();
        tangents = tangents && p.tangents.size() == p.positions.size();
        uvs = uvs || p.uv0.size() == p.positions.size();
        vertexCount += p.positions.size();
        indexCount += p.indices.size();
    }
    // Sized once: a model's meshes together are its largest allocation, and growing them step by
    // step would hold up to twice their size at the peak.
    out.positions.reserve(vertexCount + 1);  // Mesh::create's spare vertex
    out.normals.reserve(vertexCount);
    if (uvs) out.uvs.reserve(vertexCount);
    if (colors) out.colors.reserve(vertexCount);
    if (tangents) out.tangents.reserve(vertexCount);
    out.indices.reserve(indexCount);
    out.submeshes.reserve(source.primitives.size());
    for (const auto& p : source.primitives) {
        const auto base = static_cast<std::uint32_t>(out.positions.size());
        SubMesh sm;
        sm.firstIndex = static_cast<std::uint32_t>(out.indices.size());
        sm.indexCount = static_cast<std::uint32_t>(p.indices.size());
        for (const auto& v : p.positions) out.positions.push_back(mirror(v));
        for (const auto& n : p.normals) out.normals.push_back(mirror(n));
        if (p.uv0.size() == p.positions.size())
            out.uvs.insert(out.uvs.end(), p.uv0.begin(), p.uv0.end());
        else if (uvs)
            out.uvs.resize(out.positions.size(), glm::vec2(0.0f));
        if (colors) out.colors.insert(out.colors.end(), p.colors.begin(), p.colors.end());
        // The bitangent is cross(normal, tangent) * w; mirrored, the cross product turns round,
        // so w does too.
        if (tangents)
            for (const auto& t : p.tangents) out.tangents.push_back(glm::vec4(mirror(glm::vec3(t)), -t.w));
        // The mirror turns every triangle over: a face that ran counter-clockwise seen from
        // outside (glTF) runs counter-clockwise in the mirror too, where the engine's front
        // faces run clockwise. Swapping two corners per triangle keeps the outside out.
        for (std::size_t t = 0; t + 2 < p.indices.size(); t += 3) {
            out.indices.push_back(base + p.indices[t]);
            out.indices.push_back(base + p.indices[t + 2]);
            out.indices.push_back(base + p.indices[t + 1]);
        }
        out.submeshes.push_back(sm);
    }
    if (out.normals.size() != out.positions.size()) out.normals.clear();  // let the mesh compute them
    return Mesh::create(std::move(out));
}

// The model's textures as the renderer's, made once per glTF texture (a picture with its sampler).
class TextureSet {
public:
    explicit TextureSet(const assets::ModelData& model) : model_(model), made_(model.textures.size()) {}

    std::shared_ptr<const Texture> get(int index) {
        if (index < 0 || index >= static_cast<int>(model_.textures.size())) return nullptr;
        auto& cached = made_[static_cast<std::size_t>(index)];
        if (cached) return cached;
        const assets::TextureData& t = model_.textures[static_cast<std::size_t>(index)];
        if (t.image < 0 || t.image >= static_cast<int>(model_.images.size())) return nullptr;
        const auto& data = model_.images[static_cast<std::size_t>(t.image)];
        if (!data || data->empty()) return nullptr;
        Texture::Sampler sampler;
        sampler.wrapS = t.wrapS;
        sampler.wrapT = t.wrapT;
        if (t.minFilter >= 0) sampler.minFilter = t.minFilter;
        if (t.magFilter >= 0) sampler.magFilter = t.magFilter;
        cached = std::make_shared<Texture>(data->width, data->height, data->rgba, sampler);
        return cached;
    }

private:
    const assets::ModelData& model_;
    std::vector<std::shared_ptr<const Texture>> made_;
};

std::shared_ptr<Material> convertMaterial(const assets::MaterialData& m, TextureSet& textures) {
    auto material = std::make_shared<Material>("Standard", Color::fromLinear(m.baseColorFactor));
    material->name = m.name;
    material->mainTexture = textures.get(m.baseColorTexture);
    material->metallic = std::clamp(m.metallicFactor, 0.0f, 1.0f);
    material->roughness = std::clamp(m.roughnessFactor, 0.0f, 1.0f);
    material->metallicRoughnessTexture = textures.get(m.metallicRoughnessTexture);
    material->normalTexture = textures.get(m.normalTexture);
    material->normalScale = m.normalScale;
    material->emissive = m.emissiveFactor;
    material->emissiveTexture = textures.get(m.emissiveTexture);
    using Mode = assets::MaterialData::AlphaMode;
    material->alphaMode = m.alphaMode == Mode::Blend  ? Material::AlphaMode::Blend
                          : m.alphaMode == Mode::Mask ? Material::AlphaMode::Mask
                                                      : Material::AlphaMode::Opaque;
    material->alphaCutoff = m.alphaCutoff;
    material->doubleSided = m.doubleSided;
    material->unlit = m.unlit;
    return material;
}

glm::mat4 localMatrix(const Transform& t) {
    return glm::translate(glm::mat4(1.0f), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
           glm::scale(glm::mat4(1.0f), t.localScale());
}

// The viewer puts its model at the origin with no rotation, which would wipe a transform the
// file gives the model's root (Z-up exporters turn the root, CAD files scale it to metres).
// So that transform moves into the root's children; a root that draws a mesh itself keeps it
// and gets an untransformed holder of its own instead.
void carryRootTransform(GameObject& root, const std::string& holderName) {
    Transform& t = root.transform();
    const glm::mat4 own = localMatrix(t);
    if (own == glm::mat4(1.0f)) return;
    if (root.getComponent<MeshRenderer>()) {
        auto holder = GameObject::createDetached(holderName);
        GameObject* parent = root.parent();
        holder->setParent(parent, false);
        holder->setSiblingIndex(0);
        root.setParent(holder.get(), false);
        return;
    }
    for (const auto& child : root.children()) {
        Transform& c = child->transform();
        glm::vec3 scale, translation, skew;
        glm::vec4 perspective;
        glm::quat rotation;
        if (!glm::decompose(own * localMatrix(c), scale, rotation, translation, skew, perspective)) continue;
        c.setLocalPosition(translation);
        c.setLocalRotation(glm::normalize(rotation));
        c.setLocalScale(scale);
    }
    t.setLocalPosition(glm::vec3(0.0f));
    t.setLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    t.setLocalScale(glm::vec3(1.0f));
}

// Whether the node or one below it carries a mesh.
bool holdsMesh(const assets::ModelData& model, int node) {
    std::vector<int> stack{node};
    while (!stack.empty()) {
        const auto& n = model.nodes[static_cast<std::size_t>(stack.back())];
        stack.pop_back();
        if (n.mesh >= 0) return true;
        stack.insert(stack.end(), n.children.begin(), n.children.end());
    }
    return false;
}

}  // namespace

std::unique_ptr<ModelBundle> ModelBundle::loadFromMemory(std::span<const std::uint8_t> bytes, LoadError& error,
                                                         const std::string& modelName) {
    return fromModel(assets::GltfLoader::loadFromMemory(bytes), error, modelName);
}

std::unique_ptr<ModelBundle> ModelBundle::loadFromFile(const std::filesystem::path& file, LoadError& error) {
    return fromModel(assets::GltfLoader::loadFromFile(file), error, file.stem().string());
}

std::unique_ptr<ModelBundle> ModelBundle::fromModel(assets::ModelLoadResult result, LoadError& error,
                                                    const std::string& modelName) {
    if (!result.ok()) {
        error.tooLarge = result.tooLarge;
        error.text = result.error;
        return nullptr;
    }
    assets::ModelData& model = *result.model;
    std::vector<int> roots;
    for (int r : model.roots)
        if (r >= 0 && r < static_cast<int>(model.nodes.size()) && holdsMesh(model, r)) roots.push_back(r);
    if (roots.empty()) {
        error.nothingToShow = true;
        error.text = "the model holds no mesh";
        return nullptr;
    }
    // Nodes come parents first: each one's depth follows from its parent's.
    std::vector<int> depth(model.nodes.size(), 1);
    for (std::size_t i = 0; i < model.nodes.size(); ++i) {
        const int parent = model.nodes[i].parent;
        if (parent >= 0 && static_cast<std::size_t>(parent) < i) depth[i] = depth[static_cast<std::size_t>(parent)] + 1;
        if (depth[i] > kMaxDepth) {
            error.tooDeep = true;
            error.text = "The model's parts are nested more than " + std::to_string(kMaxDepth) + " levels deep.";
            return nullptr;
        }
    }

    // Each loaded mesh goes as soon as its engine mesh is made, so the two copies of the geometry
    // never exist whole at once; only its primitives' materials are needed later.
    std::vector<Mesh> meshes(model.meshes.size());
    std::vector<std::vector<int>> primitiveMaterials(model.meshes.size());
    for (std::size_t i = 0; i < model.meshes.size(); ++i) {
        if (!model.meshes[i]) continue;
        meshes[i] = convertMesh(*model.meshes[i]);
        for (const auto& p : model.meshes[i]->primitives) primitiveMaterials[i].push_back(p.material);
        model.meshes[i].reset();
    }
    TextureSet textures(model);
    std::vector<std::shared_ptr<Material>> materials;
    for (const auto& m : model.materials) materials.push_back(convertMaterial(m, textures));
    // glTF's default material: white, not metal, fully rough, opaque.
    auto fallback = std::make_shared<Material>("Standard", Color{});
    fallback->roughness = 1.0f;
    fallback->alphaMode = Material::AlphaMode::Opaque;

    auto bundle = std::make_unique<ModelBundle>();
    auto main = GameObject::createDetached(model.sceneName.empty() ? "Bundle" : model.sceneName);
    const std::string holderName = !model.sceneName.empty() ? model.sceneName : !modelName.empty() ? modelName : "Model";
    GameObject* holder = main.get();
    if (roots.size() > 1) {
        auto modelRoot = GameObject::createDetached(holderName);
        holder = modelRoot.get();
        modelRoot->setParent(main.get(), false);
    }
    std::vector<bool> wanted(model.nodes.size(), false);
    for (int r : roots) wanted[static_cast<std::size_t>(r)] = true;
    std::vector<GameObject*> made(model.nodes.size(), nullptr);
    auto make = [&](std::size_t i, GameObject* parent) {
        const auto& node = model.nodes[i];
        auto object = GameObject::createDetached(node.name);
        Transform& t = object->transform();
        t.setLocalPosition(mirror(node.translation));
        t.setLocalRotation(mirror(node.rotation));
        t.setLocalScale(node.scale);
        if (node.mesh >= 0 && node.mesh < static_cast<int>(meshes.size()) && meshes[static_cast<std::size_t>(node.mesh)]) {
            auto& renderer = object->addComponent<MeshRenderer>();
            renderer.mesh = meshes[static_cast<std::size_t>(node.mesh)];
            std::vector<std::shared_ptr<Material>> slots;
            for (int material : primitiveMaterials[static_cast<std::size_t>(node.mesh)])
                slots.push_back(material >= 0 && material < static_cast<int>(materials.size())
                                    ? materials[static_cast<std::size_t>(material)]
                                    : fallback);
            renderer.setSharedMaterials(std::move(slots));
        }
        made[i] = object.get();
        object->setParent(parent, false);
    };
    // Roots first, in the scene's order whatever order their nodes came in (placing each one
    // afterwards would move it through the holder's list: quadratic for a wide scene).
    for (int r : roots) make(static_cast<std::size_t>(r), holder);
    // Nodes come parents first, so every parent exists when its children are made.
    for (std::size_t i = 0; i < model.nodes.size(); ++i) {
        if (wanted[i]) continue;
        const int parent = model.nodes[i].parent;
        if (parent >= 0 && made[static_cast<std::size_t>(parent)]) make(i, made[static_cast<std::size_t>(parent)]);
        // else: below a left-out root
    }
    if (roots.size() == 1) carryRootTransform(*made[static_cast<std::size_t>(roots.front())], holderName);
    for (const auto& w : result.warnings) Log::line("[ModelBundle] " + w);
    bundle->main_ = std::move(main);
    result = {};
#if defined(__GLIBC__)
    // The loader's buffers, a few times the model's size, are free now; glibc keeps freed pages
    // of its heap resident until asked to hand them back.
    malloc_trim(0);
#endif
    return bundle;
}

}  // namespace engine
