/*
 * Turns JSON values into materials and maps shader names to the kind that drawing uses. A scene
 * value reaches the codec, which either loads a shared material by path or builds a private one
 * inline. Both the file loader and the inline case go through readMaterial, so they accept the
 * same members. Failures surface as a null pointer from the loader and as false from the codec.
 */
#include "engine/render/Material.h"

#include <fstream>
#include <set>
#include <sstream>

#include "engine/core/DataDocument.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"

namespace engine {
namespace {

// Reads the members of an inline or file material; false when a member has the wrong shape.
bool readMaterial(const DataValue& v, SceneLoadContext& ctx, Material& m) {
    // Members that are absent leave the material's value as it was. A false result may come after
    // some members were already set, so callers pass a fresh material and drop it on failure.
    if (!v.isObject()) return false;
    if (v.has("name")) m.name = v.member("name").asString();
    if (v.has("shader")) {
        if (!v.member("shader").isString()) return false;
        m.setShader(v.member("shader").asString());
    }
    if (v.has("color") && !FieldCodec<Color>::read(v.member("color"), ctx, m.color)) return false;
    if (v.has("texture") && !FieldCodec<std::shared_ptr<const Texture>>::read(v.member("texture"), ctx, m.mainTexture))
        return false;
    return true;
}

}  // namespace

Material::Material(std::string shaderName, Color c) : color(c) { setShader(std::move(shaderName)); }

void Material::setShader(std::string shaderName) {
    shaderName_ = std::move(shaderName);
    if (shaderName_ == "Standard") {
        kind_ = Kind::Standard;
    } else if (shaderName_ == "Unlit/Color") {
        kind_ = Kind::UnlitColor;
    } else if (shaderName_ == "Unlit/SoftSpot") {
        kind_ = Kind::SoftSpot;
    } else {
        // The unknown name itself is kept in shaderName_; only the kind falls back.
        kind_ = Kind::Standard;
        static std::set<std::string> reported;
        if (reported.insert(shaderName_).second)
            Log::line("[Material] Unknown shader \"" + shaderName_ + "\"; drawn as \"Standard\".");
    }
}

void Material::registerLoader() {
    Resources::registerLoader<Material>([](const std::filesystem::path& root, std::string_view path) -> std::shared_ptr<Material> {
        auto file = root / (std::string(path) + ".json");
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            Log::line("[Material] No material at " + std::string(path) + " (" + file.string() + ").");
            return nullptr;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        auto doc = DataDocument::parse(ss.str());
        auto m = std::make_shared<Material>();
        // The path is set as the name before reading, so a "name" member in the file replaces it.
        m->name = std::string(path);
        SceneLoadContext ctx(file.string());
        if (!doc || !readMaterial(doc->root(), ctx, *m)) {
            Log::line("[Material] " + file.string() + " is not a material: {\"shader\": name, \"color\": colour}.");
            return nullptr;
        }
        return m;
    });
}

// Null clears the pointer and counts as success. On failure `out` keeps what it held, since it is
// assigned only after the load or the read has succeeded.
bool FieldCodec<std::shared_ptr<Material>>::read(const DataValue& v, SceneLoadContext& ctx, std::shared_ptr<Material>& out) {
    if (v.isNull()) {
        out.reset();
        return true;
    }
    if (v.isString()) {
        // The shared instance: renderers naming the same path share it until one changes it.
        auto m = Resources::load<Material>(v.asString());
        if (!m) return false;
        out = m;
        return true;
    }
    auto m = std::make_shared<Material>();
    if (!readMaterial(v, ctx, *m)) return false;
    out = m;
    return true;
}

bool Material::drawsLike(const Material& o) const {
    // Textures compare by pointer, so equal images held in two objects count as different. The
    // shader name is compared besides the kind, so an unknown name differs from "Standard"
    // although both have the same kind.
    return kind_ == o.kind_ && shaderName_ == o.shaderName_ && color.vec() == o.color.vec() && mainTexture == o.mainTexture &&
           metallic == o.metallic && roughness == o.roughness && metallicRoughnessTexture == o.metallicRoughnessTexture &&
           normalTexture == o.normalTexture && normalScale == o.normalScale && emissive == o.emissive &&
           emissiveTexture == o.emissiveTexture && alphaMode == o.alphaMode && alphaCutoff == o.alphaCutoff &&
           doubleSided == o.doubleSided && unlit == o.unlit;
}

}  // namespace engine
