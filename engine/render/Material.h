#pragma once

#include <memory>
#include <string>

#include "engine/core/FieldCodec.h"
#include "engine/render/Color.h"
#include "engine/render/Texture.h"

namespace engine {

// Surface settings of a renderer. The shader is chosen by name:
//  "Standard"     metal/roughness shading: the scene's directional light plus image-based light
//                 from the renderer's own studio environment, tone mapped; main colour times
//                 the texture and the vertex colours, with the surface settings below;
//  "Unlit/Color"  the main colour as it is: no light, no texture.
//  "Unlit/SoftSpot" the main colour fading out from the centre of the mesh's uv square to its
//                 edge (a soft round shadow on a quad), no light.
// An unknown name is logged once and drawn as "Standard".
// Materials are shared by pointer; MeshRenderer copies one before changing it (see there).
class Material {
public:
    enum class Kind { Standard, UnlitColor, SoftSpot };
    // How alpha is used: FromColor (scene materials) blends when the main colour is see-through;
    // the others as glTF: Opaque ignores alpha, Mask cuts out below alphaCutoff, Blend blends.
    enum class AlphaMode { FromColor, Opaque, Mask, Blend };

    Material() = default;
    Material(std::string shaderName, Color color);

    std::string name;
    Color color;  // the main colour
    std::shared_ptr<const Texture> mainTexture;

    // Surface settings of "Standard" (model files set them; scene materials keep the defaults).
    float metallic = 0.0f;
    float roughness = 0.6f;
    std::shared_ptr<const Texture> metallicRoughnessTexture;  // roughness in green, metal in blue
    std::shared_ptr<const Texture> normalTexture;             // used where the mesh has tangents
    float normalScale = 1.0f;
    glm::vec3 emissive{0.0f};                                 // linear
    std::shared_ptr<const Texture> emissiveTexture;
    AlphaMode alphaMode = AlphaMode::FromColor;
    float alphaCutoff = 0.5f;
    bool doubleSided = false;  // neither side is culled, both are lit
    bool unlit = false;        // the base colour as it is, no light (KHR_materials_unlit)

    // Drawn in the blended pass, after everything opaque.
    bool blended() const { return alphaMode == AlphaMode::Blend || (alphaMode == AlphaMode::FromColor && color.a < 0.999f); }

    // True when the two draw the same (every setting above and the shader; the name aside).
    bool drawsLike(const Material& o) const;

    const std::string& shaderName() const { return shaderName_; }
    void setShader(std::string shaderName);
    Kind kind() const { return kind_; }

    // Registers the Resources loader: "colors/secondary" is assets/colors/secondary.json,
    // {"shader": "Standard", "color": "#RRGGBB" or [r, g, b, a], "texture": "images/..."}.
    static void registerLoader();

private:
    std::string shaderName_ = "Standard";
    Kind kind_ = Kind::Standard;
};

// A material by resource path ("colors/secondary"), inline ({"shader": ..., "color": ...}), or null.
template <>
struct FieldCodec<std::shared_ptr<Material>> {
    static bool read(const DataValue& v, SceneLoadContext& ctx, std::shared_ptr<Material>& out);
};

}  // namespace engine
