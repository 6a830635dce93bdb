#pragma once

#include <array>

#include <glm/glm.hpp>

namespace engine {

// The light that surrounds every model: a small neutral photo studio made here, no picture
// from outside. Directions are in the drawing camera's space (+Z away from the camera, +Y up),
// so the studio turns with the camera as a photographer's lights would: a bright soft box above
// and to the left of the camera, a dimmer one to its right, a rim light behind the model, over
// a grey floor-to-ceiling gradient. Radiance is linear light.
//
// The GPU side: a cube map (with mipmaps, for rough reflections) and the irradiance as nine
// spherical-harmonic coefficients, already divided by pi, so a Lambert surface of albedo a
// reflects a * irradiance(n). Needs a current GL context to upload.
class StudioEnvironment {
public:
    static constexpr int kSize = 32;  // texels along a cube face edge

    StudioEnvironment() = default;
    ~StudioEnvironment();
    StudioEnvironment(const StudioEnvironment&) = delete;
    StudioEnvironment& operator=(const StudioEnvironment&) = delete;

    static glm::vec3 radiance(const glm::vec3& direction);

    bool upload();
    unsigned cubeMap() const { return cubeMap_; }
    float maxLod() const { return maxLod_; }
    const std::array<glm::vec3, 9>& irradiance() const { return irradiance_; }

private:
    unsigned cubeMap_ = 0;
    float maxLod_ = 0.0f;
    std::array<glm::vec3, 9> irradiance_{};
};

}  // namespace engine
