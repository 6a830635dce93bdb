#include "engine/assets/gltf/ExtensionPreflight.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <memory>
#include <string_view>

#include <draco/compression/decode.h>
#include <nlohmann/json.hpp>
#include <tiny_gltf.h>

#include "engine/assets/gltf/GlbContainer.h"
#include "engine/assets/gltf/GltfError.h"
#include "engine/assets/gltf/LoadBudget.h"

namespace engine::assets {

namespace {

using nlohmann::json;

constexpr std::string_view kDraco = "KHR_draco_mesh_compression";
constexpr const char* kMeshoptNames[] = {"EXT_meshopt_compression", "KHR_meshopt_compression"};

bool isIndex(const json& v, std::size_t size) {
    return v.is_number_unsigned() && v.get<std::uint64_t>() < size;
}

std::uint64_t uintOr(const json& object, const char* key, std::uint64_t fallback) {
    const auto it = object.find(key);
    return (it != object.end() && it->is_number_unsigned()) ? it->get<std::uint64_t>() : fallback;
}

// Standard base64 as used by data: URIs.
bool decodeBase64(std::string_view text, std::vector<std::uint8_t>& out) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    out.clear();
    std::uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        if (c == '=') break;
        const int v = value(c);
        if (v < 0) return false;
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>(acc >> bits));
        }
    }
    return true;
}

// The bytes of buffer `index`, from the BIN chunk, a data: URI or an external file.
void bufferBytes(const json& buffers, std::size_t index, bool isBinary, std::span<const std::uint8_t> bin,
                 const ExtensionPreflight::ReadExternal& readExternal, std::vector<std::uint8_t>& storage,
                 std::span<const std::uint8_t>& out) {
    const json& buffer = buffers[index];
    const auto uri = buffer.find("uri");
    if (uri == buffer.end() || !uri->is_string()) {
        if (!isBinary || index != 0) {
            gltfFail("buffer " + std::to_string(index) + " has no data");
        }
        out = bin;
        return;
    }
    const std::string& text = uri->get_ref<const std::string&>();
    if (text.rfind("data:", 0) == 0) {
        const auto comma = text.find(";base64,");
        if (comma == std::string::npos || !decodeBase64(std::string_view(text).substr(comma + 8), storage)) {
            gltfFail("buffer " + std::to_string(index) + " has a data URI that is not base64");
        }
    } else if (!readExternal || !readExternal(text, storage)) {
        gltfFail("buffer " + std::to_string(index) + " names a file that cannot be read: " + text);
    }
    out = storage;
}

// Bytes of one component of an accessor (4 where the type is not one of glTF's).
std::uint64_t componentBytes(const json& accessor) {
    const auto it = accessor.find("componentType");
    const int type = it != accessor.end() && it->is_number_integer() ? it->get<int>() : 5126;
    return type == 5120 || type == 5121 ? 1 : type == 5122 || type == 5123 ? 2 : 4;
}

void checkDraco(const json& doc, bool isBinary, std::span<const std::uint8_t> bin,
                const ExtensionPreflight::ReadExternal& readExternal, LoadBudget& budget) {
    static const json kEmpty = json::array();
    const json& meshes = doc.contains("meshes") ? doc["meshes"] : kEmpty;
    const json& views = doc.contains("bufferViews") ? doc["bufferViews"] : kEmpty;
    const json& buffers = doc.contains("buffers") ? doc["buffers"] : kEmpty;
    const json& accessors = doc.contains("accessors") ? doc["accessors"] : kEmpty;
    if (!meshes.is_array() || !views.is_array() || !buffers.is_array() || !accessors.is_array()) {
        gltfFail("meshes, bufferViews, buffers and accessors must be arrays");
    }
    // Draco data shared by several primitives is decoded once (tinygltf does the same).
    std::map<std::size_t, std::unique_ptr<draco::Mesh>> decodedViews;
    for (std::size_t m = 0; m < meshes.size(); ++m) {
        const json& mesh = meshes[m];
        if (!mesh.is_object() || !mesh.contains("primitives") || !mesh["primitives"].is_array()) continue;
        for (const json& primitive : mesh["primitives"]) {
            if (!primitive.is_object() || !primitive.contains("extensions") || !primitive["extensions"].is_object()) continue;
            const auto ext = primitive["extensions"].find(kDraco);
            if (ext == primitive["extensions"].end()) continue;
            const std::string where = "mesh " + std::to_string(m) + ": Draco data ";
            if (!ext->is_object() || !isIndex(ext->value("bufferView", json()), views.size()) ||
                !ext->contains("attributes") || !(*ext)["attributes"].is_object()) {
                gltfFail(where + "has no valid buffer view or attributes");
            }
            const std::size_t viewIndex = (*ext)["bufferView"].get<std::size_t>();
            const json& view = views[viewIndex];
            if (!view.is_object() || !isIndex(view.value("buffer", json()), buffers.size()) ||
                !buffers[view["buffer"].get<std::size_t>()].is_object()) {
                gltfFail(where + "refers to a buffer that does not exist");
            }
            const std::uint64_t offset = uintOr(view, "byteOffset", 0);
            const std::uint64_t length = uintOr(view, "byteLength", 0);
            std::vector<std::uint8_t> storage;
            std::span<const std::uint8_t> data;
            bufferBytes(buffers, view["buffer"].get<std::size_t>(), isBinary, bin, readExternal, storage, data);
            if (offset > data.size() || length > data.size() - offset) {
                gltfFail(where + "reaches past the end of its buffer");
            }
            // tinygltf sizes its output from these types and trusts them.
            auto typeIn = [&](const json& accessor, std::initializer_list<int> types) {
                const json& type = accessors[accessor.get<std::size_t>()].value("componentType", json());
                return type.is_number_integer() && std::find(types.begin(), types.end(), type.get<int>()) != types.end();
            };
            if (primitive.contains("indices") &&
                (!isIndex(primitive["indices"], accessors.size()) || !accessors[primitive["indices"].get<std::size_t>()].is_object() ||
                 !typeIn(primitive["indices"], {5121, 5123, 5125}))) {
                gltfFail(where + "has no valid indices accessor");
            }
            const json& attributes = primitive.value("attributes", json::object());
            const bool first = !decodedViews.count(viewIndex);
            if (first) {
                draco::DecoderBuffer input;
                input.Init(reinterpret_cast<const char*>(data.data() + offset), static_cast<std::size_t>(length));
                draco::Decoder decoder;
                auto decoded = decoder.DecodeMeshFromBuffer(&input);
                if (!decoded.ok() || !decoded.value()) {
                    gltfFail(where + "cannot be decoded: " + decoded.status().error_msg_string());
                }
                decodedViews.emplace(viewIndex, std::move(decoded).value());
            }
            const draco::Mesh& dracoMesh = *decodedViews.at(viewIndex);
            // What tinygltf allocates when it decodes this data again, booked before it does.
            if (first) {
                if (primitive.contains("indices")) {
                    budget.charge(std::uint64_t{dracoMesh.num_faces()} * 3,
                                  componentBytes(accessors[primitive["indices"].get<std::size_t>()]),
                                  where + "indices");
                }
                for (const auto& [name, id] : (*ext)["attributes"].items()) {
                    const draco::PointAttribute* a = id.is_number_unsigned() ? dracoMesh.GetAttributeByUniqueId(id.get<std::uint32_t>()) : nullptr;
                    const auto accessor = attributes.is_object() ? attributes.find(name) : attributes.end();
                    if (a == nullptr || accessor == attributes.end() || !isIndex(*accessor, accessors.size()) ||
                        !accessors[accessor->get<std::size_t>()].is_object()) continue;  // refused below
                    budget.charge(std::uint64_t{dracoMesh.num_points()} * static_cast<std::uint64_t>(a->num_components()),
                                  componentBytes(accessors[accessor->get<std::size_t>()]),
                                  where + "attribute " + name);
                }
            }
            for (const auto& [name, id] : (*ext)["attributes"].items()) {
                const auto accessor = attributes.is_object() ? attributes.find(name) : attributes.end();
                if (!id.is_number_unsigned() || accessor == attributes.end() || !isIndex(*accessor, accessors.size()) ||
                    !accessors[accessor->get<std::size_t>()].is_object() || !typeIn(*accessor, {5120, 5121, 5122, 5123, 5125, 5126})) {
                    gltfFail(where + "names attribute " + name + " without a valid accessor");
                }
                if (dracoMesh.GetAttributeByUniqueId(id.get<std::uint32_t>()) == nullptr) {
                    gltfFail(where + "has no attribute with id " + std::to_string(id.get<std::uint64_t>()));
                }
            }
        }
    }
}

// Replaces every meshopt fallback buffer by a one-byte data: buffer; true when one was found.
bool patchMeshoptFallbacks(json& doc) {
    if (!doc.contains("buffers") || !doc["buffers"].is_array()) return false;
    bool changed = false;
    for (json& buffer : doc["buffers"]) {
        if (!buffer.is_object() || !buffer.contains("extensions") || !buffer["extensions"].is_object()) continue;
        for (const char* name : kMeshoptNames) {
            const auto ext = buffer["extensions"].find(name);
            if (ext != buffer["extensions"].end() && ext->is_object() && ext->value("fallback", false)) {
                buffer["byteLength"] = 1;
                buffer["uri"] = "data:application/octet-stream;base64,AA==";
                changed = true;
            }
        }
    }
    return changed;
}

}  // namespace

void ExtensionPreflight::run(std::span<const std::uint8_t> bytes, bool isBinary, const ReadExternal& readExternal,
                             LoadBudget& budget, std::vector<std::uint8_t>& rewritten, std::size_t& declaredViews) {
    rewritten.clear();
    declaredViews = 0;
    std::string_view text;
    std::span<const std::uint8_t> bin;
    if (isBinary) {
        GlbContainer::split(bytes, text, bin);
    } else {
        text = std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    const bool draco = text.find(kDraco) != std::string_view::npos;
    const bool meshopt = text.find("meshopt_compression") != std::string_view::npos;
    if (!draco && !meshopt) return;

    json doc = json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        gltfFail("the glTF JSON cannot be read");
    }
    if (draco) checkDraco(doc, isBinary, bin, readExternal, budget);
    if (doc.contains("bufferViews") && doc["bufferViews"].is_array()) declaredViews = doc["bufferViews"].size();
    if (meshopt && patchMeshoptFallbacks(doc)) {
        const std::string patched = doc.dump();
        if (isBinary) {
            rewritten = GlbContainer::join(patched, bin);
        } else {
            rewritten.assign(patched.begin(), patched.end());
        }
    }
}

void ExtensionPreflight::checkDracoDecoded(const tinygltf::Model& model, std::size_t declaredViews) {
    auto decodedView = [&](int accessor) {
        return accessor >= 0 && static_cast<std::size_t>(accessor) < model.accessors.size() &&
               model.accessors[static_cast<std::size_t>(accessor)].bufferView >= static_cast<int>(declaredViews);
    };
    for (std::size_t m = 0; m < model.meshes.size(); ++m) {
        for (const tinygltf::Primitive& primitive : model.meshes[m].primitives) {
            const auto ext = primitive.extensions.find(std::string(kDraco));
            if (ext == primitive.extensions.end() || !ext->second.Has("attributes")) continue;
            bool ok = primitive.indices < 0 || decodedView(primitive.indices);
            const tinygltf::Value& attributes = ext->second.Get("attributes");
            for (const std::string& name : attributes.Keys()) {
                const auto it = primitive.attributes.find(name);
                ok = ok && it != primitive.attributes.end() && decodedView(it->second);
            }
            if (!ok) {
                gltfFail("mesh " + std::to_string(m) + ": the Draco data cannot be decoded into its accessors");
            }
        }
    }
}

}  // namespace engine::assets
