#pragma once

#include <memory>
#include <string>

#include "engine/core/FieldCodec.h"
#include "engine/render/Color.h"
#include "engine/render/Texture.h"

namespace engine {

// Surface settings of a renderer. The shader is chosen by name:
//  "Standard"     lit by the scene's directional light and ambient, main colour times the texture;
//  "Unlit/Color"  the main colour as it is: no light, no texture.
//  "Unlit/SoftSpot" the main colour fading out from the centre of the mesh's uv square to its
//                 edge (a soft round shadow on a quad), no light.
// An unknown name is logged once and drawn as "Standard".
// Materials are shared by pointer; MeshRenderer copies one before changing it (see there).
class Material {
public:
    enum class Kind { Standard, UnlitColor, SoftSpot };

    Material() = default;
    Material(std::string shaderName, Color color);

    std::string name;
    Color color;  // the main colour
    std::shared_ptr<const Texture> mainTexture;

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
