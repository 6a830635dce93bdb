#pragma once

#include <string>

#include <glm/glm.hpp>

namespace engine::assets {

// The part of a glTF material the viewer draws: base colour, metal and roughness (factors times
// textures), a normal map, emission, double-sidedness, the alpha mode and KHR_materials_unlit.
// Texture indices refer to ModelData::textures, -1: none; only texture set 0 (uv0) is loaded.
struct MaterialData {
    enum class AlphaMode { Opaque, Mask, Blend };

    std::string name;
    glm::vec4 baseColorFactor{1.0f};      // linear RGBA
    int baseColorTexture = -1;            // index into ModelData::textures, -1: none
    int baseColorTexCoord = 0;            // only set 0 (uv0) is loaded
    float metallicFactor = 1.0f;
    float roughnessFactor = 1.0f;
    int metallicRoughnessTexture = -1;    // roughness in green, metal in blue
    int normalTexture = -1;
    float normalScale = 1.0f;
    glm::vec3 emissiveFactor{0.0f};       // linear
    int emissiveTexture = -1;
    bool unlit = false;                   // KHR_materials_unlit: base colour only, no light
    AlphaMode alphaMode = AlphaMode::Opaque;
    float alphaCutoff = 0.5f;
    bool doubleSided = false;
};

}  // namespace engine::assets
