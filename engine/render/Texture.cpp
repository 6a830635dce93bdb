/*
 * Decodes picture files into four-channel pixels and hands them out through Resources. A path in a
 * scene file goes from the codec to Resources::load, so registerLoader has to run before scenes
 * that name pictures are read.
 */
#include "engine/render/Texture.h"

#include <stb_image.h>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"

namespace engine {

Texture::Texture(int width, int height, std::vector<std::uint8_t> rgba) : Texture(width, height, std::move(rgba), Sampler{}) {}

Texture::Texture(int width, int height, std::vector<std::uint8_t> rgba, Sampler sampler)
    : width_(width), height_(height), rgba_(std::move(rgba)), sampler_(sampler) {}

std::shared_ptr<Texture> Texture::loadFile(const std::filesystem::path& file) {
    int w = 0, h = 0, n = 0;
    // The last argument makes stb_image expand every picture to four bytes per pixel; n still
    // receives the file's own channel count.
    stbi_uc* data = stbi_load(file.c_str(), &w, &h, &n, 4);
    if (!data) {
        Log::line("[Texture] Cannot read the picture " + file.string() + ": " + stbi_failure_reason());
        return nullptr;
    }
    std::vector<std::uint8_t> pixels(data, data + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    stbi_image_free(data);
    return std::make_shared<Texture>(w, h, std::move(pixels));
}

void Texture::registerLoader() {
    Resources::registerLoader<Texture>([](const std::filesystem::path& root, std::string_view path) -> std::shared_ptr<Texture> {
        // The empty suffix goes first, so a path with its own extension is found as given; after
        // that .png wins over .jpg.
        for (const char* ext : {"", ".png", ".jpg", ".jpeg"}) {
            auto file = root / (std::string(path) + ext);
            if (std::filesystem::is_regular_file(file)) return loadFile(file);
        }
        Log::line("[Texture] No picture at " + std::string(path) + " under " + root.string() + ".");
        return nullptr;
    });
}

bool FieldCodec<std::shared_ptr<const Texture>>::read(const DataValue& v, SceneLoadContext&,
                                                      std::shared_ptr<const Texture>& out) {
    if (v.isNull()) {
        out.reset();
        return true;
    }
    if (!v.isString()) return false;
    auto t = Resources::load<Texture>(v.asString());
    // A failed load leaves out as it was; only null clears it.
    if (!t) return false;
    out = t;
    return true;
}

}  // namespace engine
