#include "engine/render/StudioEnvironment.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <epoxy/gl.h>
#include <glm/gtc/constants.hpp>

namespace engine {
namespace {

// A round soft box seen from the model: full inside `inner` degrees of its centre, gone at `outer`.
float softBox(const glm::vec3& d, const glm::vec3& centre, float inner, float outer) {
    const float c = glm::dot(d, glm::normalize(centre));
    const float lo = std::cos(glm::radians(outer)), hi = std::cos(glm::radians(inner));
    const float t = std::clamp((c - lo) / (hi - lo), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

float smooth(float lo, float hi, float x) {
    const float t = std::clamp((x - lo) / (hi - lo), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// The GL cube map's face layout: the direction through texel (s, t) of face f, both -1..1.
glm::vec3 faceDirection(int face, float s, float t) {
    switch (face) {
        case 0: return {1.0f, -t, -s};
        case 1: return {-1.0f, -t, s};
        case 2: return {s, 1.0f, t};
        case 3: return {s, -1.0f, -t};
        case 4: return {s, -t, 1.0f};
        default: return {-s, -t, -1.0f};
    }
}

// Real spherical harmonics up to band 2.
std::array<float, 9> shBasis(const glm::vec3& n) {
    return {0.282095f,
            0.488603f * n.y,
            0.488603f * n.z,
            0.488603f * n.x,
            1.092548f * n.x * n.y,
            1.092548f * n.y * n.z,
            0.315392f * (3.0f * n.z * n.z - 1.0f),
            1.092548f * n.x * n.z,
            0.546274f * (n.x * n.x - n.y * n.y)};
}

}  // namespace

StudioEnvironment::~StudioEnvironment() {
    if (cubeMap_) glDeleteTextures(1, &cubeMap_);
}

glm::vec3 StudioEnvironment::radiance(const glm::vec3& direction) {
    const glm::vec3 d = glm::normalize(direction);
    // Floor, horizon and ceiling of a neutral grey studio.
    const float floorToHorizon = smooth(-0.45f, 0.05f, d.y);
    const float horizonToTop = smooth(0.05f, 0.95f, d.y);
    float grey = 0.12f + (0.42f - 0.12f) * floorToHorizon;
    grey += (0.62f - grey) * horizonToTop;
    glm::vec3 c(grey);
    c += glm::vec3(3.2f) * softBox(d, glm::vec3(-0.55f, 0.7f, -0.6f), 14.0f, 30.0f);  // key, over the camera's left shoulder
    c += glm::vec3(1.1f) * softBox(d, glm::vec3(0.9f, 0.2f, -0.35f), 12.0f, 26.0f);   // fill, right
    c += glm::vec3(1.6f) * softBox(d, glm::vec3(0.15f, 0.55f, 0.9f), 10.0f, 22.0f);   // rim, behind the model
    return c;
}

bool StudioEnvironment::upload() {
    std::vector<float> texels(static_cast<std::size_t>(kSize * kSize * 3));
    std::array<glm::vec3, 9> sh{};
    float weightSum = 0.0f;
    glGenTextures(1, &cubeMap_);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cubeMap_);
    for (int face = 0; face < 6; ++face) {
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const float s = 2.0f * (static_cast<float>(x) + 0.5f) / kSize - 1.0f;
                const float t = 2.0f * (static_cast<float>(y) + 0.5f) / kSize - 1.0f;
                const glm::vec3 d = glm::normalize(faceDirection(face, s, t));
                const glm::vec3 l = radiance(d);
                const std::size_t i = static_cast<std::size_t>((y * kSize + x) * 3);
                texels[i] = l.r;
                texels[i + 1] = l.g;
                texels[i + 2] = l.b;
                // Solid angle of the texel (up to a constant, normalised below).
                const float w = 1.0f / std::pow(1.0f + s * s + t * t, 1.5f);
                weightSum += w;
                const auto basis = shBasis(d);
                for (std::size_t k = 0; k < 9; ++k) sh[k] += l * (basis[k] * w);
            }
        // The mip levels are averaged here: OpenGL ES cannot generate them for a half-float
        // format it cannot render to, and a 2x2 box is what the desktop driver would make.
        const auto target = static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face);
        std::vector<float> level = texels;
        for (int size = kSize, lod = 0; size >= 1; size /= 2, ++lod) {
            glTexImage2D(target, lod, GL_RGB16F, size, size, 0, GL_RGB, GL_FLOAT, level.data());
            if (size == 1) break;
            const int half = size / 2;
            std::vector<float> next(static_cast<std::size_t>(half * half * 3));
            for (int y = 0; y < half; ++y)
                for (int x = 0; x < half; ++x)
                    for (int c = 0; c < 3; ++c) {
                        auto at = [&](int xx, int yy) { return level[static_cast<std::size_t>((yy * size + xx) * 3 + c)]; };
                        next[static_cast<std::size_t>((y * half + x) * 3 + c)] =
                            0.25f * (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1));
                    }
            level = std::move(next);
        }
    }
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    for (GLenum wrap : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R})
        glTexParameteri(GL_TEXTURE_CUBE_MAP, wrap, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    maxLod_ = std::log2(static_cast<float>(kSize));
    // Projected radiance -> irradiance / pi: band factors pi, 2pi/3, pi/4, over pi.
    const float norm = 4.0f * glm::pi<float>() / weightSum;
    const float band[9] = {1.0f, 2.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f};
    for (std::size_t k = 0; k < 9; ++k) irradiance_[k] = sh[k] * norm * band[k];
    return true;
}

}  // namespace engine
