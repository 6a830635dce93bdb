#include "engine/assets/bundle/ModelBundle.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <vector>

#include "engine/assets/bundle/BundleBuilder.h"
#include "engine/assets/bundle/PreparedModel.h"
#include "engine/assets/gltf/GltfLoader.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/WorkerPool.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

namespace engine {
namespace {

// glTF is right-handed, the engine left-handed: mirror along Z. A glTF model's front looks
// along +Z, towards a viewer on that side; in the engine it then looks along -Z, towards a
// camera that stands in front of it looking along +Z, as the viewer's does.
glm::vec3 mirror(glm::vec3 v) { return {v.x, v.y, -v.z}; }

constexpr std::size_t kConvertHelpers = 3;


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
    return build(prepareModel(assets::GltfLoader::loadFromMemory(bytes), error, modelName, {}));
}

std::unique_ptr<ModelBundle> ModelBundle::loadFromFile(const std::filesystem::path& file, LoadError& error) {
    return build(prepareModel(assets::GltfLoader::loadFromFile(file), error, file.stem().string(), {}));
}

std::unique_ptr<PreparedModel> ModelBundle::prepare(std::span<const std::uint8_t> bytes, LoadError& error,
                                                    const std::string& modelName, const Progress& progress) {
    if (progress) progress(0.0f);
    return prepareModel(assets::GltfLoader::loadFromMemory(bytes), error, modelName, progress);
}

std::unique_ptr<ModelBundle> ModelBundle::build(std::unique_ptr<PreparedModel> prepared) {
    if (!prepared) return nullptr;
    BundleBuilder builder(std::move(prepared));
    while (!builder.step(std::chrono::hours(1))) {
    }
    return std::make_unique<ModelBundle>(builder.take());
}

GameObject& ModelBundle::placeInScene() {
    GameObject& placed = *main_;
    Scene::current()->addRoot(std::move(main_));
    return placed;
}

std::unique_ptr<PreparedModel> ModelBundle::prepareModel(assets::ModelLoadResult result, LoadError& error,
                                                         const std::string& modelName, const Progress& progress) {
    if (!result.ok()) {
        error.tooLarge = result.tooLarge;
        error.text = result.error;
        return nullptr;
    }
    // Reading the file is most of the work; the meshes' conversion is the rest.
    constexpr float kRead = 0.75f;
    if (progress) progress(kRead);
    auto out = std::make_unique<PreparedModel>();
    out->model = std::move(*result.model);
    out->warnings = std::move(result.warnings);
    assets::ModelData& model = out->model;
    std::vector<int>& roots = out->roots;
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

    // Meshes are independent of each other: a few of the engine's workers share them (a large
    // model has thousands); the calling thread takes part and alone reports progress.
    const std::size_t count = model.meshes.size();
    out->meshes.resize(count);
    out->primitiveMaterials.resize(count);
    std::atomic<std::size_t> converted{0};
    const auto caller = std::this_thread::get_id();
    const std::function<void(std::size_t)> convertOne = [&](std::size_t i) {
        // Each loaded mesh goes as soon as its engine mesh is made, so the two copies of the
        // geometry never exist whole at once; only its primitives' materials stay.
        if (model.meshes[i]) {
            out->meshes[i] = convertMesh(*model.meshes[i]);
            for (const auto& p : model.meshes[i]->primitives) out->primitiveMaterials[i].push_back(p.material);
            model.meshes[i].reset();
        }
        const std::size_t made = converted.fetch_add(1) + 1;
        if (progress && i % 256 == 255 && std::this_thread::get_id() == caller)
            progress(kRead + (1.0f - kRead) * static_cast<float>(made) / static_cast<float>(count));
    };
    // Three helpers at most: the frames and the download share the cores with them.
    WorkerPool::shared().parallelFor(count, convertOne, count < 64 ? 0 : kConvertHelpers);
    TextureSet textures(model);
    for (const auto& m : model.materials) out->materials.push_back(convertMaterial(m, textures));
    // glTF's default material: white, not metal, fully rough, opaque.
    out->fallback = std::make_shared<Material>("Standard", Color{});
    out->fallback->roughness = 1.0f;
    out->fallback->alphaMode = Material::AlphaMode::Opaque;
    out->holderName = !model.sceneName.empty() ? model.sceneName : !modelName.empty() ? modelName : "Model";
    // Freed here, not in the frame that makes the objects: for a large model that is tens of
    // megabytes in thousands of blocks.
    out->model.meshes = {};
    out->model.images = {};
#if defined(__GLIBC__)
    // The loader's buffers, a few times the model's size, are free now; glibc keeps freed pages
    // of its heap resident until asked to hand them back.
    malloc_trim(0);
#endif
    if (progress) progress(1.0f);
    return out;
}

}  // namespace engine
