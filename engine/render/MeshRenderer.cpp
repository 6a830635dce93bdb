/*
 * Keeps a renderer's material pointers and, in step with them, a flag per slot telling whether
 * that material is its own copy. Assigning materials clears the flags; mutable access goes through
 * own, which copies on first use and sets the flag. Any change to one list must be made to the
 * other.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/GameObject.h"

namespace engine {

MeshRenderer::MeshRenderer(const MeshRenderer& other)
    : Component(other), mesh(other.mesh), materials_(other.materials_), owned_(other.materials_.size(), false) {}

void MeshRenderer::setSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
    materials_ = std::move(materials);
    owned_.assign(materials_.size(), false);
}

void MeshRenderer::setSharedMaterial(std::shared_ptr<Material> material) {
    if (materials_.empty()) {
        materials_.push_back(std::move(material));
        owned_.push_back(false);
    } else {
        materials_[0] = std::move(material);
        owned_[0] = false;
    }
}

Material& MeshRenderer::own(std::size_t slot) {
    if (slot >= materials_.size()) {
        materials_.resize(slot + 1);
        owned_.resize(slot + 1, false);
    }
    if (!owned_[slot]) {
        // An empty slot gets a default material, so the reference returned below is never to null.
        materials_[slot] = materials_[slot] ? std::make_shared<Material>(*materials_[slot]) : std::make_shared<Material>();
        owned_[slot] = true;
    }
    return *materials_[slot];
}

Material& MeshRenderer::material() { return own(0); }

std::vector<Material*> MeshRenderer::materials() {
    std::vector<Material*> out;
    // At least one slot is requested, so a renderer without materials still yields one that can be
    // changed.
    std::size_t n = std::max<std::size_t>(materials_.size(), 1);
    for (std::size_t i = 0; i < n; ++i) out.push_back(&own(i));
    return out;
}

const Material& MeshRenderer::materialForSubmesh(std::size_t submesh) const {
    static const Material fallback;
    if (materials_.empty()) return fallback;
    // With two materials, submesh 5 uses index 1, the last.
    const auto& m = materials_[std::min(submesh, materials_.size() - 1)];
    return m ? *m : fallback;
}

Bounds MeshRenderer::bounds() const {
    if (!mesh) return {};
    return mesh.bounds().transformed(gameObject().transform().localToWorld());
}

}  // namespace engine
