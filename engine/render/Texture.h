#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/core/FieldCodec.h"

namespace engine {

// An immutable RGBA8 picture (rows top first), shared by handle; the renderer uploads it once.
class Texture {
public:
    Texture(int width, int height, std::vector<std::uint8_t> rgba);

    // PNG or JPEG through stb_image; nullptr with a log line when the file cannot be read.
    static std::shared_ptr<Texture> loadFile(const std::filesystem::path& file);
    // Registers the Resources loader: "images/logo" is assets/images/logo.png (or .jpg, or as given).
    static void registerLoader();

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<std::uint8_t>& pixels() const { return rgba_; }

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> rgba_;
};

// Scene files give a picture by resource path; null clears it.
template <>
struct FieldCodec<std::shared_ptr<const Texture>> {
    static bool read(const DataValue& v, SceneLoadContext& ctx, std::shared_ptr<const Texture>& out);
};

}  // namespace engine
