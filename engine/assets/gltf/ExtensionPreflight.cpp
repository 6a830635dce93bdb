/*
 * Rewrites glTF JSON that declares Draco or meshopt data so that tinygltf accepts it.
 * ExtensionPreflight::run takes the text from the bytes or out of the .glb container, searches it
 * for the extension names and parses it only on a hit. The two patch functions then edit the
 * parsed document in place and report whether they changed something; only then is it serialised
 * again, in a .glb together with the original binary chunk.
 */
#include "engine/assets/gltf/ExtensionPreflight.h"

#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/assets/gltf/GlbContainer.h"
#include "engine/assets/gltf/GltfError.h"

namespace engine::assets {

namespace {

using nlohmann::json;

constexpr const char* kDraco = "KHR_draco_mesh_compression";
constexpr const char* kMeshoptNames[] = {"EXT_meshopt_compression", "KHR_meshopt_compression"};

// Replaces every meshopt fallback buffer by a one-byte data: buffer; true when one was found.
bool patchMeshoptFallbacks(json& doc) {
    // The key is tested before operator[] is used, because on a mutable document operator[] would
    // insert a missing key.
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

// tinygltf refuses an indices accessor without a buffer view, which is how a Draco primitive's
// indices come: each such accessor is pointed at the primitive's Draco view until DracoDecoder
// points it at the decoded indices. True when one was changed.
bool patchDracoIndices(json& doc) {
    if (!doc.contains("meshes") || !doc["meshes"].is_array() || !doc.contains("accessors") || !doc["accessors"].is_array()) return false;
    json& accessors = doc["accessors"];
    bool changed = false;
    for (const json& mesh : doc["meshes"]) {
        if (!mesh.is_object() || !mesh.contains("primitives") || !mesh["primitives"].is_array()) continue;
        for (const json& primitive : mesh["primitives"]) {
            if (!primitive.is_object() || !primitive.contains("extensions") || !primitive["extensions"].is_object()) continue;
            const auto ext = primitive["extensions"].find(kDraco);
            if (ext == primitive["extensions"].end() || !ext->is_object() || !ext->contains("bufferView")) continue;
            const auto indices = primitive.find("indices");
            // A negative or fractional index, or one past the end, is skipped: with 4 accessors, 3
            // is taken and 4 is not.
            if (indices == primitive.end() || !indices->is_number_unsigned() || indices->get<std::uint64_t>() >= accessors.size()) continue;
            json& accessor = accessors[indices->get<std::size_t>()];
            // An accessor that already has a view keeps it. When two primitives share an indices
            // accessor, the first sets the view and the second finds it set.
            if (accessor.is_object() && !accessor.contains("bufferView")) {
                accessor["bufferView"] = (*ext)["bufferView"];
                changed = true;
            }
        }
    }
    return changed;
}

}  // namespace

void ExtensionPreflight::run(std::span<const std::uint8_t> bytes, bool isBinary, std::vector<std::uint8_t>& rewritten) {
    rewritten.clear();
    std::string_view text;
    std::span<const std::uint8_t> bin;
    if (isBinary) {
        GlbContainer::split(bytes, text, bin);
    } else {
        text = std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    // A hit may be ordinary text, such as a mesh name. That costs a parse, but the patch functions
    // go by the structure and change nothing.
    const bool draco = text.find(kDraco) != std::string_view::npos;
    const bool meshopt = text.find("meshopt_compression") != std::string_view::npos;
    if (!draco && !meshopt) return;

    json doc = json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        gltfFail("the glTF JSON cannot be read");
    }
    // Both results are computed before they are combined: joining the calls with || would skip the
    // meshopt patch whenever the Draco one had changed something.
    const bool changedDraco = draco && patchDracoIndices(doc);
    const bool changedMeshopt = meshopt && patchMeshoptFallbacks(doc);
    if (changedDraco || changedMeshopt) {
        const std::string patched = doc.dump();
        if (isBinary) {
            rewritten = GlbContainer::join(patched, bin);
        } else {
            rewritten.assign(patched.begin(), patched.end());
        }
    }
}

}  // namespace engine::assets
