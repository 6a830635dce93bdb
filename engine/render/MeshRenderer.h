#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Bounds.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

// Draws a mesh with one material per submesh (the last material serves any further submeshes).
// The mesh sits on the renderer itself; there is no separate filter component.
//
// Materials: sharedMaterials() are the pointers as assigned (possibly shared with other renderers
// and with copies of this object). material() / materials() return this renderer's own copies,
// made at the first such call per slot, so changing them (highlighting) never changes another
// renderer or a copy of the object. A copy of the renderer shares the pointers again and makes its
// own copies only when it is changed itself.
class MeshRenderer : public Component {
public:
    MeshRenderer() = default;
    MeshRenderer(const MeshRenderer& other);

    Mesh mesh;

    // How the renderer marks this mesh beyond its materials, set by whoever shows a selection.
    // Kept apart from the materials so a selected part can keep its own shading. A copy of the
    // object starts unmarked.
    struct Highlight {
        bool outline = false;  // the selection ring around the mesh's silhouette
        bool ghost = false;    // drawn as a faint see-through ghost that never hides what is behind it
        bool any() const { return outline || ghost; }
    };
    Highlight highlight;

    // Where a renderer's batches last found this mesh's first submesh (their entry number): only a
    // hint, checked against the entry before use, so a still frame finds its parts without a
    // look-up each. A copy starts without one.
    mutable std::uint32_t batchHint = kNoBatchHint;
    static constexpr std::uint32_t kNoBatchHint = 0xFFFFFFFFu;

    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
    void setSharedMaterials(std::vector<std::shared_ptr<Material>> materials);
    std::shared_ptr<Material> sharedMaterial() const { return materials_.empty() ? nullptr : materials_.front(); }
    void setSharedMaterial(std::shared_ptr<Material> material);

    // This renderer's own first material (copied from the shared one on first use).
    Material& material();
    // This renderer's own materials, all slots.
    std::vector<Material*> materials();
    bool ownsMaterial(std::size_t slot) const { return slot < owned_.size() && owned_[slot]; }

    // The material a submesh is drawn with (the default white "Standard" when none is set).
    const Material& materialForSubmesh(std::size_t submesh) const;

    // World-space box around the mesh (empty without a mesh).
    Bounds bounds() const;

private:
    Material& own(std::size_t slot);
    std::vector<std::shared_ptr<Material>> materials_;
    std::vector<bool> owned_;
};

}  // namespace engine
