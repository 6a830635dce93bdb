#include "engine/assets/bundle/BundleBuilder.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include "engine/assets/bundle/PreparedModel.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/MeshRenderer.h"

namespace engine {
namespace {

// glTF is right-handed, the engine left-handed: mirrored along Z (see ModelBundle).
glm::vec3 mirror(glm::vec3 v) { return {v.x, v.y, -v.z}; }
glm::quat mirror(glm::quat q) { return glm::quat(q.w, -q.x, -q.y, q.z); }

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

}  // namespace

BundleBuilder::BundleBuilder(std::unique_ptr<PreparedModel> prepared) : prepared_(std::move(prepared)) {
    const assets::ModelData& model = prepared_->model;
    main_ = GameObject::createDetached(model.sceneName.empty() ? "Bundle" : model.sceneName);
    holder_ = main_.get();
    if (prepared_->roots.size() > 1) {
        auto modelRoot = GameObject::createDetached(prepared_->holderName);
        holder_ = modelRoot.get();
        modelRoot->setParent(main_.get(), false);
    }
    wanted_.assign(model.nodes.size(), false);
    for (int r : prepared_->roots) wanted_[static_cast<std::size_t>(r)] = true;
    made_.assign(model.nodes.size(), nullptr);
}

BundleBuilder::~BundleBuilder() = default;

void BundleBuilder::make(std::size_t i, GameObject* parent) {
    const auto& node = prepared_->model.nodes[i];
    const auto& meshes = prepared_->meshes;
    auto object = GameObject::createDetached(node.name);
    Transform& t = object->transform();
    t.setLocalPosition(mirror(node.translation));
    t.setLocalRotation(mirror(node.rotation));
    t.setLocalScale(node.scale);
    if (node.mesh >= 0 && node.mesh < static_cast<int>(meshes.size()) && meshes[static_cast<std::size_t>(node.mesh)]) {
        auto& renderer = object->addComponent<MeshRenderer>();
        renderer.mesh = meshes[static_cast<std::size_t>(node.mesh)];
        std::vector<std::shared_ptr<Material>> slots;
        for (int material : prepared_->primitiveMaterials[static_cast<std::size_t>(node.mesh)])
            slots.push_back(material >= 0 && material < static_cast<int>(prepared_->materials.size())
                                ? prepared_->materials[static_cast<std::size_t>(material)]
                                : prepared_->fallback);
        renderer.setSharedMaterials(std::move(slots));
    }
    made_[i] = object.get();
    object->setParent(parent, false);
}

bool BundleBuilder::step(std::chrono::steady_clock::duration budget) {
    if (finished_) return true;
    const auto until = std::chrono::steady_clock::now() + budget;
    const assets::ModelData& model = prepared_->model;
    const auto& roots = prepared_->roots;
    std::size_t made = 0;
    // Roots first, in the scene's order whatever order their nodes came in (moving each one into
    // place afterwards would walk the holder's list: quadratic for a wide scene).
    for (; nextRoot_ < roots.size(); ++nextRoot_, ++made) {
        if (made % 16 == 15 && std::chrono::steady_clock::now() >= until) return false;
        make(static_cast<std::size_t>(roots[nextRoot_]), holder_);
    }
    // Nodes come parents first, so every parent exists when its children are made.
    for (; next_ < model.nodes.size(); ++next_, ++made) {
        if (made % 16 == 15 && std::chrono::steady_clock::now() >= until) return false;
        const std::size_t i = next_;
        if (wanted_[i]) continue;
        const int parent = model.nodes[i].parent;
        if (parent < 0 || !made_[static_cast<std::size_t>(parent)]) continue;  // below a left-out root
        make(i, made_[static_cast<std::size_t>(parent)]);
    }
    finish();
    return true;
}

void BundleBuilder::finish() {
    const auto& roots = prepared_->roots;
    if (roots.size() == 1) carryRootTransform(*made_[static_cast<std::size_t>(roots.front())], prepared_->holderName);
    for (const auto& w : prepared_->warnings) Log::line("[ModelBundle] " + w);
    made_ = {};
    wanted_ = {};
    finished_ = true;
}

float BundleBuilder::progress() const {
    if (finished_) return 1.0f;
    const std::size_t total = prepared_->model.nodes.size();
    return total == 0 ? 0.0f : static_cast<float>(std::min(total, next_ + nextRoot_)) / static_cast<float>(total);
}

std::shared_ptr<GameObject> BundleBuilder::take() {
    if (!finished_) return nullptr;
    return std::move(main_);
}

std::unique_ptr<PreparedModel> BundleBuilder::releasePrepared() { return finished_ ? std::move(prepared_) : nullptr; }

}  // namespace engine
