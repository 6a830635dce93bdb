#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/core/FieldCodec.h"

namespace engine {

// An immutable RGBA8 picture (rows top first), shared by handle; the renderer uploads it once,
// with mipmaps, and samples it as `sampler` says.
class Texture {
public:
    // How the picture is sampled: GL enums, as glTF stores them too.
    struct Sampler {
        int wrapS = 0x812F;      // GL_CLAMP_TO_EDGE (pictures of the UI); GL_REPEAT is 0x2901
        int wrapT = 0x812F;
        int minFilter = 0x2703;  // GL_LINEAR_MIPMAP_LINEAR
        int magFilter = 0x2601;  // GL_LINEAR
        bool operator==(const Sampler&) const = default;
    };

    Texture(int width, int height, std::vector<std::uint8_t> rgba);
    Texture(int width, int height, std::vector<std::uint8_t> rgba, Sampler sampler);

    // PNG or JPEG through stb_image; nullptr with a log line when the file cannot be read.
    static std::shared_ptr<Texture> loadFile(const std::filesystem::path& file);
    // Registers the Resources loader: "images/logo" is assets/images/logo.png (or .jpg, or as given).
    static void registerLoader();

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<std::uint8_t>& pixels() const { return rgba_; }
    const Sampler& sampler() const { return sampler_; }

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> rgba_;
    Sampler sampler_;
};

// Scene files give a picture by resource path; null clears it.
template <>
struct FieldCodec<std::shared_ptr<const Texture>> {
    static bool read(const DataValue& v, SceneLoadContext& ctx, std::shared_ptr<const Texture>& out);
};

}  // namespace engine
