/*
 * Replaces Draco-compressed geometry with plain buffers. decode() walks the primitives of the
 * model's meshes and hands those with Draco data to a single Decoding, which checks their
 * references, decodes the stream or finds it in its cache, and writes indices and attribute values
 * into new buffers. The primitive's accessors are then repointed at views over those buffers. One
 * Decoding serves the whole walk because the primitives share its cache and its count of the views
 * present at the start. The budget is charged for the decoded streams as well as for the output
 * arrays.
 */
#include "engine/assets/gltf/DracoDecoder.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include <draco/compression/decode.h>

#include "engine/assets/gltf/GltfDocument.h"
#include "engine/assets/gltf/GltfError.h"
#include "engine/assets/gltf/LoadBudget.h"

namespace engine::assets {

namespace {

bool isIndex(int index, std::size_t size) { return index >= 0 && static_cast<std::size_t>(index) < size; }

// Every point's value of `attribute` as `components` values of T, tightly packed.
template <typename T>
bool convertAll(const draco::Mesh& mesh, const draco::PointAttribute& attribute, int components, std::vector<unsigned char>& out) {
    // Room for four components, so callers must not pass more; primitive() refuses larger counts
    // before it gets here.
    T values[4] = {};
    const std::size_t bytes = sizeof(T) * static_cast<std::size_t>(components);
    // Draco may store a value once for several points, so mapped_index() finds the entry for each
    // point. Writing one value per point makes the array line up with the face indices, which name
    // points. `out` must already hold num_points() * bytes.
    for (draco::PointIndex i(0); i < mesh.num_points(); ++i) {
        if (!attribute.ConvertValue<T>(attribute.mapped_index(i), static_cast<std::int8_t>(components), values)) return false;
        std::memcpy(out.data() + static_cast<std::size_t>(i.value()) * bytes, values, bytes);
    }
    return true;
}

// Turns the accessor's component type into a template argument. kInt has a size, so it passes the
// earlier check in primitive(), but it has no case here and ends as a failed conversion.
bool convertAll(int componentType, const draco::Mesh& mesh, const draco::PointAttribute& attribute, int components,
                std::vector<unsigned char>& out) {
    switch (componentType) {
        case GltfDocument::kByte: return convertAll<std::int8_t>(mesh, attribute, components, out);
        case GltfDocument::kUnsignedByte: return convertAll<std::uint8_t>(mesh, attribute, components, out);
        case GltfDocument::kShort: return convertAll<std::int16_t>(mesh, attribute, components, out);
        case GltfDocument::kUnsignedShort: return convertAll<std::uint16_t>(mesh, attribute, components, out);
        case GltfDocument::kUnsignedInt: return convertAll<std::uint32_t>(mesh, attribute, components, out);
        case GltfDocument::kFloat: return convertAll<float>(mesh, attribute, components, out);
        default: return false;
    }
}

// Appends `data` as a new buffer with one view over all of it; returns the view's index.
int addView(GltfDocument& model, std::vector<unsigned char> data) {
    GltfDocument::BufferView view;
    view.buffer = static_cast<int>(model.buffers.size());
    view.byteOffset = 0;
    view.byteLength = data.size();
    view.byteStride = 0;
    GltfDocument::Buffer buffer;
    buffer.byteLength = data.size();
    buffer.owned = std::move(data);
    // The span points into the vector's heap storage, which stays where it is when the Buffer is
    // moved into the model or when model.buffers grows. Copying a Buffer would leave the copy's
    // span on the old storage.
    buffer.data = buffer.owned;
    model.buffers.push_back(std::move(buffer));
    model.bufferViews.push_back(std::move(view));
    return static_cast<int>(model.bufferViews.size() - 1);
}

// Drops the offset and count that the file gave: the new view holds this accessor's data alone,
// and its length comes from the decoded mesh.
void pointAt(GltfDocument::Accessor& accessor, int view, std::size_t count) {
    accessor.bufferView = view;
    accessor.byteOffset = 0;
    accessor.count = count;
}

class Decoding {
public:
    Decoding(GltfDocument& model, LoadBudget& budget) : model_(model), budget_(budget), declaredViews_(model.bufferViews.size()) {}

    // Checks the references first, so that a bad index or name is refused before any decoding is
    // done. Then it writes the indices and one array per attribute. `where` starts each error
    // message and already ends in a space.
    void primitive(GltfDocument::Primitive& primitive, const GltfDocument::Draco& ext, const std::string& where) {
        if (ext.malformed) gltfFail(where + "has no valid buffer view or attributes");
        const int viewIndex = ext.bufferView;
        if (!isIndex(viewIndex, declaredViews_)) gltfFail(where + "has no valid buffer view or attributes");
        if (primitive.indices >= 0 &&
            (!isIndex(primitive.indices, model_.accessors.size()) ||
             (model_.accessors[static_cast<std::size_t>(primitive.indices)].componentType != GltfDocument::kUnsignedByte &&
              model_.accessors[static_cast<std::size_t>(primitive.indices)].componentType != GltfDocument::kUnsignedShort &&
              model_.accessors[static_cast<std::size_t>(primitive.indices)].componentType != GltfDocument::kUnsignedInt))) {
            gltfFail(where + "has no valid indices accessor");
        }
        // A name the primitive lacks comes back from attribute() as -1 and fails isIndex().
        // Negative ids are refused here because the loop further down casts them to unsigned.
        for (const auto& [name, id] : ext.attributes) {
            const int accessor = primitive.attribute(name);
            if (id < 0 || !isIndex(accessor, model_.accessors.size()) ||
                GltfDocument::componentSize(model_.accessors[static_cast<std::size_t>(accessor)].componentType) == 0) {
                gltfFail(where + "names attribute " + name + " without a valid accessor");
            }
        }
        const draco::Mesh& mesh = decoded(viewIndex, where);

        if (primitive.indices >= 0) {
            GltfDocument::Accessor& accessor = model_.accessors[static_cast<std::size_t>(primitive.indices)];
            const int size = GltfDocument::componentSize(accessor.componentType);
            // Narrow indices would wrap past the last point that they can name.
            if (size < 4 && mesh.num_points() > (std::uint64_t{1} << (8 * size))) {
                gltfFail(where + "has more points than its indices accessor can name");
            }
            // Widened before multiplying, so that three indices per face cannot wrap in 32 bits.
            const std::uint64_t count = std::uint64_t{mesh.num_faces()} * 3;
            budget_.charge(count, static_cast<std::uint64_t>(size), where + "indices");
            std::vector<unsigned char> data(static_cast<std::size_t>(count) * static_cast<std::size_t>(size));
            for (draco::FaceIndex f(0); f < mesh.num_faces(); ++f) {
                for (std::size_t k = 0; k < 3; ++k) {
                    const std::uint32_t v = mesh.face(f)[k].value();
                    // Corner 1 of face 2 with 2-byte indices goes to byte (2 * 3 + 1) * 2 = 14. A
                    // point number of 300 is stored there as 0x2C 0x01.
                    std::memcpy(data.data() + (static_cast<std::size_t>(f.value()) * 3 + k) * static_cast<std::size_t>(size),
                                &v, static_cast<std::size_t>(size));  // little-endian: the low bytes
                }
            }
            // addView() grows the buffers and views but not the accessors, so the `accessor`
            // reference stays valid across the call.
            pointAt(accessor, addView(model_, std::move(data)), static_cast<std::size_t>(count));
        }
        // Only attributes named by the extension are replaced; others of the primitive keep the
        // accessors they have.
        for (const auto& [name, id] : ext.attributes) {
            const draco::PointAttribute* attribute = mesh.GetAttributeByUniqueId(static_cast<std::uint32_t>(id));
            if (attribute == nullptr) gltfFail(where + "has no attribute with id " + std::to_string(id));
            GltfDocument::Accessor& accessor = model_.accessors[static_cast<std::size_t>(primitive.attribute(name))];
            const int components = GltfDocument::componentCount(accessor.type);
            // Matrices are never Draco attributes.
            if (components == 0 || components > 4 || components != attribute->num_components()) {
                gltfFail(where + "attribute " + name + " has " + std::to_string(attribute->num_components()) +
                         " components, its accessor another number");
            }
            const auto bytes = static_cast<std::uint64_t>(GltfDocument::componentSize(accessor.componentType)) * static_cast<std::uint64_t>(components);
            budget_.charge(mesh.num_points(), bytes, where + "attribute " + name);
            std::vector<unsigned char> data(static_cast<std::size_t>(mesh.num_points() * bytes));
            if (!convertAll(accessor.componentType, mesh, *attribute, components, data)) {
                gltfFail(where + "cannot be decoded into its accessors (attribute " + name + ")");
            }
            pointAt(accessor, addView(model_, std::move(data)), mesh.num_points());
        }
    }

private:
    // The stream of a view decoded once, however many primitives share it.
    const draco::Mesh& decoded(int viewIndex, const std::string& where) {
        // The reference handed out stays valid while later streams are added, because the map owns
        // each mesh through a pointer and drops none until the Decoding ends.
        if (const auto it = meshes_.find(viewIndex); it != meshes_.end()) return *it->second;
        const GltfDocument::BufferView& view = model_.bufferViews[static_cast<std::size_t>(viewIndex)];
        if (!isIndex(view.buffer, model_.buffers.size())) gltfFail(where + "refers to a buffer that does not exist");
        const std::span<const std::uint8_t> data = model_.buffers[static_cast<std::size_t>(view.buffer)].data;
        // As the second test runs only when the offset fits, the subtraction cannot wrap.
        if (view.byteOffset > data.size() || view.byteLength > data.size() - view.byteOffset) {
            gltfFail(where + "reaches past the end of its buffer");
        }
        draco::DecoderBuffer input;
        input.Init(reinterpret_cast<const char*>(data.data() + view.byteOffset), static_cast<std::size_t>(view.byteLength));
        draco::Decoder decoder;
        auto result = decoder.DecodeMeshFromBuffer(&input);
        if (!result.ok() || !result.value()) gltfFail(where + "cannot be decoded: " + result.status().error_msg_string());
        std::unique_ptr<draco::Mesh> mesh = std::move(result).value();
        // What Draco holds while the model is made: its faces and every attribute's values.
        std::uint64_t held = std::uint64_t{mesh->num_faces()} * 12;
        // An attribute without a buffer counts as 0. For the faces, 12 bytes are three 4-byte
        // point numbers, so 1000 faces add 12000.
        for (int a = 0; a < mesh->num_attributes(); ++a) held += mesh->attribute(a)->buffer() ? mesh->attribute(a)->buffer()->data_size() : 0;
        // The sizes are read from the finished mesh, so this charge follows the decode. It is made
        // once per stream, since a cache hit returns earlier.
        budget_.charge(held, 1, where + "decoded");
        return *meshes_.emplace(viewIndex, std::move(mesh)).first->second;
    }

    GltfDocument& model_;
    LoadBudget& budget_;
    // Taken before addView() appends anything, so Draco data can only refer to views the model had
    // at the start. With 5 views at first, index 5 stays invalid even after decoded views have
    // been added.
    const std::size_t declaredViews_;
    // Keyed by buffer view index, so primitives share a decoded mesh when they name the same view,
    // not when two views cover the same bytes.
    std::map<int, std::unique_ptr<draco::Mesh>> meshes_;
};

}  // namespace

// Changes the model in place. If a primitive fails, those handled before it keep their new buffers
// and repointed accessors.
void DracoDecoder::decode(GltfDocument& model, LoadBudget& budget) {
    if (model.draco.empty()) return;
    Decoding decoding(model, budget);
    for (std::size_t m = 0; m < model.meshes.size(); ++m) {
        for (GltfDocument::Primitive& primitive : model.meshes[m].primitives) {
            if (primitive.draco < 0) continue;
            // The prefix reads on into the message, as in "mesh 3: Draco data has no attribute
            // with id 7".
            decoding.primitive(primitive, model.draco[static_cast<std::size_t>(primitive.draco)], "mesh " + std::to_string(m) + ": Draco data ");
        }
    }
}

}  // namespace engine::assets
