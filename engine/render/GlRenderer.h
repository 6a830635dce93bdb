#pragma once

#include <functional>
#include <memory>
#include <unordered_map>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/render/ClosedMeshes.h"
#include "engine/render/Color.h"
#include "engine/render/GpuGeometry.h"
#include "engine/render/RenderStyle.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/StaticBatches.h"
#include "engine/render/StudioEnvironment.h"

namespace engine {

class Camera;
class GameObject;
class Material;
class MeshRenderer;
class Texture;
struct MeshData;

// The OpenGL side of drawing (GL 3.3 core; shaders also valid GLSL ES 3.00). Needs a current
// context; owns the programs and the GPU copies of meshes and textures, made once per mesh or
// picture on first use and dropped when the data is gone.
//
// Colour: material and UI colours are sRGB values. Lighting is computed in linear light (a key
// light plus image-based light from the StudioEnvironment), tone mapped and encoded back to
// sRGB in the shader, so the output is right on any framebuffer.
//
// Order: every opaque and cut-out submesh first (the scene's still parts from StaticBatches, the
// rest one object at a time, grouped by material), then the blended ones sorted back to front by
// the distance of their object's box, without writing depth. Objects whose box is out of view
// are left out. Double-sided materials are not culled; mirrored objects swap the front face.
class GlRenderer {
public:
    struct Lighting {
        glm::vec3 direction{0.35f, -0.8f, 0.5f};  // the way the key light travels (world)
        glm::vec3 color{1.0f};                     // linear
        glm::vec3 environment{1.0f};               // strength and tint of the studio's light
        glm::mat3 toEnvironment{1.0f};             // world directions into the studio's (camera) space
        // The scene's first light, or the default above when there is none, for a camera with
        // this rotation (a light that follows the camera turns with it, the studio always).
        static Lighting fromScene(const glm::quat& cameraRotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    };
    // True for an object whose subtree the 3D pass leaves out (UI, drawn by its own module).
    using SkipFn = std::function<bool(const GameObject&)>;

    GlRenderer() = default;
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    bool init();

    // Clears as the camera says and draws every active renderer of the scene through it.
    void drawCamera(const Camera& camera, glm::ivec2 size, const SkipFn& skip);
    void drawGradient(const Color& top, const Color& bottom);
    // Draws the active renderers of a subtree; `adjust` is applied after each world matrix
    // (3D content placed in UI space uses it).
    void drawSubtree(const GameObject& root, const glm::mat4& adjust, const glm::mat4& view, const glm::mat4& proj,
                     const Lighting& lighting, const SkipFn* skip = nullptr);

    // The ring's colours, the ghosts' look and the cutting planes of the scene's pass (drawCamera;
    // 3D content under the UI is never cut).
    void setStyle(const RenderStyle& style) { style_ = style; }
    const RenderStyle& style() const { return style_; }
    // The scene's batches (their counters, for benchmarks and tests).
    const StaticBatches& sceneBatches() const { return sceneBatches_; }

    // Starts counting the draw calls of a frame.
    void beginFrame() { drawCalls_ = 0; }
    // The draw calls made since beginFrame().
    std::size_t drawCalls() const { return drawCalls_; }

    // The GL name of a picture's texture (uploaded on first use).
    unsigned textureId(const std::shared_ptr<const Texture>& texture);
    // Frees GPU copies whose mesh or picture no longer exists, and meshes' own buffers not
    // drawn since the last call (made again from the mesh when next needed).
    void collectGarbage();
    // Meshes whose own buffers exist now.
    std::size_t meshBufferCount() const { return meshes_.size(); }

private:
    struct GpuMesh {
        std::weak_ptr<const MeshData> data;
        GpuGeometry geometry;
        bool used = true;  // drawn since the last collectGarbage()
    };
    struct GpuTexture {
        std::weak_ptr<const Texture> data;
        unsigned id = 0;
    };
    struct Item {
        const MeshRenderer* renderer;
        glm::mat4 model;
        std::size_t group;  // in groups_: the nearest RenderGroup above it, 0 for none
        bool ownRing;       // ringed and not wholly drawn from the batches: ringed on its own
        bool ghost;         // drawn as a ghost (its highlight, or the style's ghosted subtree)
    };
    struct Draw {  // one submesh of an item drawn on its own
        std::size_t item;
        std::size_t submesh;
        const Material* material;
        float distance;  // blended ones: squared, from the eye to the item's box centre
    };
    const GpuMesh* gpuMesh(const std::shared_ptr<const MeshData>& data);
    void collect(const GameObject& o, const glm::mat4& adjust, const SkipFn* skip, std::size_t group, std::vector<Item>& out);
    // The meshes under `o` not shown now (inactive ones included), as ghosts placed by `placement`.
    void collectGhosts(const GameObject& o, const glm::mat4& placement, std::vector<Item>& out) const;
    // `batches`: where the still parts of these items are kept (the scene's), or nullptr.
    // `clip`: the style's cutting planes apply.
    void drawItems(std::vector<Item>& items, const glm::mat4& view, const glm::mat4& proj, const Lighting& lighting,
                   StaticBatches* batches, bool clip);
    // The selection ring around every item whose renderer's highlight asks for an outline.
    void drawOutlines(const std::vector<Item>& items, StaticBatches* batches, const glm::mat4& viewProj);
    void setClipping(bool on);
    void bindItem(const Item& item);
    void applyMaterial(const Material& m);
    void drawSubmesh(const MeshData& data, std::size_t submesh, const Material& m);

    StudioEnvironment studio_;
    ShaderProgram meshProgram_;
    ShaderProgram gradientProgram_;
    ShaderProgram ringProgram_;
    unsigned maskFbo_ = 0, maskTexture_ = 0;  // the ring's silhouettes, the view's size
    glm::ivec2 maskSize_{0};
    unsigned emptyVao_ = 0;
    std::unordered_map<const MeshData*, GpuMesh> meshes_;
    std::unordered_map<const Texture*, GpuTexture> textures_;
    StaticBatches sceneBatches_;
    ClosedMeshes closedMeshes_;  // which meshes get a cap where a plane cuts them
    RenderStyle style_;
    std::vector<StaticBatches::Group> groups_;  // this frame's, 0 the world
    std::size_t drawCalls_ = 0;
};

}  // namespace engine
