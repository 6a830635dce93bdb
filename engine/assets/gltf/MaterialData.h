#pragma once

#include <string>

#include <glm/glm.hpp>

namespace engine::assets {

// The part of a glTF material the viewer draws: a base colour (factor times texture),
// double-sidedness and the alpha mode. Metal/roughness are kept for a lit shader.
struct MaterialData {
    enum class AlphaMode { Opaque, Mask, Blend };

    std::string name;
    glm::vec4 baseColorFactor{1.0f};      // linear RGBA
    int baseColorTexture = -1;            // index into ModelData::textures, -1: none
    int baseColorTexCoord = 0;            // only set 0 (uv0) is loaded
    float metallicFactor = 1.0f;
    float roughnessFactor = 1.0f;
    glm::vec3 emissiveFactor{0.0f};
    AlphaMode alphaMode = AlphaMode::Opaque;
    float alphaCutoff = 0.5f;
    bool doubleSided = false;
};

}  // namespace engine::assets
