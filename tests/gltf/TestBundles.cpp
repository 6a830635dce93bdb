/*
 * Builds glTF test models as .glb byte vectors in memory, either from files on disk or from
 * geometry made here. The builders end the same way: a JSON document is dumped to text and joined
 * with one block of binary data by GlbContainer::join. Existing .glb bytes are taken apart with
 * GlbContainer::split, which hands back views into the caller's vector, so that vector has to
 * outlive them. The functions share no state and can be called in any order.
 */
#include "TestBundles.h"

#include <cstring>
#include <fstream>

#include <meshoptimizer.h>

#include "engine/assets/gltf/GlbContainer.h"

using engine::assets::GlbContainer;
using nlohmann::json;

std::filesystem::path TestBundles::dataDir() { return PV_GLTF_TESTDATA; }

// One file, Box.glb, stands for the whole folder: PV_REQUIRE_TESTDATA skips or fails a test on
// this answer alone.
bool TestBundles::haveData() { return std::filesystem::exists(dataDir() / "Box.glb"); }

std::vector<std::uint8_t> TestBundles::read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened yields an empty vector and no error, so a wrong path shows up
    // only in what the caller does with the bytes.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> TestBundles::packGltf(const std::filesystem::path& gltfFile) {
    const auto text = read(gltfFile);
    json doc = json::parse(text.begin(), text.end());
    std::vector<std::uint8_t> bin;
    // Every buffer moves into the one BIN chunk; views are shifted by where each buffer lands.
    std::vector<std::size_t> starts;
    for (auto& buffer : doc["buffers"]) {
        starts.push_back(bin.size());
        const auto data = read(gltfFile.parent_path() / buffer["uri"].get<std::string>());
        bin.insert(bin.end(), data.begin(), data.end());
        // Rounds the length up to a multiple of 4 with zero bytes, so that the next buffer starts
        // aligned: after 70 bytes of data, bin grows to 72 and the next entry of starts is 72.
        bin.resize((bin.size() + 3) & ~std::size_t{3}, 0);
    }
    for (auto& view : doc["bufferViews"]) {
        const std::size_t b = view["buffer"].get<std::size_t>();
        view["buffer"] = 0;
        // A view without byteOffset counts as starting at 0. A view at offset 8 of a buffer that
        // landed at 72 ends up at 80 of buffer 0; its old buffer index must be read before the
        // line above overwrites it.
        view["byteOffset"] = view.value("byteOffset", std::size_t{0}) + starts[b];
    }
    // The new single entry has no uri, which is how a .glb says that buffer 0 is its own BIN
    // chunk.
    doc["buffers"] = json::array({json{{"byteLength", bin.size()}}});
    return GlbContainer::join(doc.dump(), bin);
}

std::vector<std::uint8_t> TestBundles::editJson(const std::vector<std::uint8_t>& glb,
                                                const std::function<void(json&)>& edit) {
    std::string_view text;
    std::span<const std::uint8_t> bin;
    GlbContainer::split(glb, text, bin);  // the tests' own files: a bad one fails the test
    json doc = json::parse(text.begin(), text.end());
    edit(doc);
    // The binary data goes through unchanged, so an edit of offsets or lengths alters only what
    // the JSON says about it.
    return GlbContainer::join(doc.dump(), bin);
}

std::uint8_t* TestBundles::binChunk(std::vector<std::uint8_t>& glb, std::size_t* size) {
    std::string_view text;
    std::span<const std::uint8_t> bin;
    GlbContainer::split(glb, text, bin);
    if (bin.empty()) return nullptr;
    if (size) *size = bin.size();
    // The span is read-only, so its distance from the start of glb is applied to the writable
    // vector instead. The pointer holds only until glb is resized or reassigned. When there is no
    // BIN data, null is returned above and size is left untouched.
    return glb.data() + (bin.data() - glb.data());
}

std::vector<std::uint8_t> TestBundles::meshoptCube(const std::string& extension) {
    struct Vertex {
        float p[3];
        float n[3];
    };
    std::vector<Vertex> vertices;
    std::vector<std::uint16_t> indices;
    for (int axis = 0; axis < 3; ++axis) {
        for (int sign = -1; sign <= 1; sign += 2) {
            // Each face has four vertices of its own, because a corner shared by three faces would
            // need three normals. The base runs 0, 4, 8 up to 20.
            const auto base = static_cast<std::uint16_t>(vertices.size());
            for (int corner = 0; corner < 4; ++corner) {
                float p[3];
                p[axis] = 0.5f * static_cast<float>(sign);
                // The low two bits of corner pick the sides along the other two axes. For axis 1,
                // sign 1 and corner 2, y is 0.5, z is -0.5 and x is 0.5.
                p[(axis + 1) % 3] = (corner & 1) ? 0.5f : -0.5f;
                p[(axis + 2) % 3] = (corner & 2) ? 0.5f : -0.5f;
                Vertex v{{p[0], p[1], p[2]}, {0, 0, 0}};
                v.n[axis] = static_cast<float>(sign);
                vertices.push_back(v);
            }
            const std::uint16_t quad[6] = {0, 1, 3, 0, 3, 2};
            // Two triangles share the diagonal from corner 0 to corner 3; with base 8 the face
            // adds 8, 9, 11, 8, 11, 10.
            for (std::uint16_t q : quad) indices.push_back(static_cast<std::uint16_t>(base + q));
        }
    }
    std::vector<unsigned char> vbuf(meshopt_encodeVertexBufferBound(vertices.size(), sizeof(Vertex)));
    // The bound is a worst case, so the buffer is cut to the number of bytes the encoder really
    // wrote; that length goes into the JSON as the compressed size.
    vbuf.resize(meshopt_encodeVertexBuffer(vbuf.data(), vbuf.size(), vertices.data(), vertices.size(), sizeof(Vertex)));
    std::vector<unsigned char> ibuf(meshopt_encodeIndexBufferBound(indices.size(), vertices.size()));
    ibuf.resize(meshopt_encodeIndexBuffer(ibuf.data(), ibuf.size(), indices.data(), indices.size()));

    std::vector<std::uint8_t> bin(vbuf.begin(), vbuf.end());
    bin.resize((bin.size() + 3) & ~std::size_t{3}, 0);
    const std::size_t iOffset = bin.size();
    bin.insert(bin.end(), ibuf.begin(), ibuf.end());
    bin.resize((bin.size() + 3) & ~std::size_t{3}, 0);

    const std::size_t vBytes = vertices.size() * sizeof(Vertex);
    const std::size_t iBytes = indices.size() * sizeof(std::uint16_t);
    // Buffer 0 holds the encoded streams, while buffer 1 is a fallback without bytes that only
    // gives the decoded layout: 24 * 24 = 576 bytes of vertices, then 36 * 2 = 72 of indices. Each
    // view describes its decoded range in buffer 1 and, in the extension, its encoded range in
    // buffer 0.
    json doc = {
        {"asset", {{"version", "2.0"}}},
        {"extensionsUsed", {extension}},
        {"extensionsRequired", {extension}},
        {"scene", 0},
        {"scenes", {{{"nodes", {0}}}}},
        {"nodes", {{{"name", "CW-0001 Cube"}, {"mesh", 0}}}},
        {"meshes", {{{"name", "cube"}, {"primitives", {{{"attributes", {{"POSITION", 0}, {"NORMAL", 1}}}, {"indices", 2}}}}}}},
        {"buffers", {{{"byteLength", bin.size()}},
                     {{"byteLength", vBytes + iBytes}, {"extensions", {{extension, {{"fallback", true}}}}}}}},
        {"bufferViews",
         {{{"buffer", 1}, {"byteOffset", 0}, {"byteLength", vBytes}, {"byteStride", sizeof(Vertex)},
           {"extensions", {{extension, {{"buffer", 0}, {"byteOffset", 0}, {"byteLength", vbuf.size()},
                                        {"byteStride", sizeof(Vertex)}, {"count", vertices.size()}, {"mode", "ATTRIBUTES"}}}}}},
          {{"buffer", 1}, {"byteOffset", vBytes}, {"byteLength", iBytes},
           {"extensions", {{extension, {{"buffer", 0}, {"byteOffset", iOffset}, {"byteLength", ibuf.size()},
                                        {"byteStride", 2}, {"count", indices.size()}, {"mode", "TRIANGLES"}}}}}}}},
        {"accessors",
         {{{"bufferView", 0}, {"byteOffset", 0}, {"componentType", 5126}, {"count", vertices.size()}, {"type", "VEC3"},
           {"min", {-0.5, -0.5, -0.5}}, {"max", {0.5, 0.5, 0.5}}},
          {{"bufferView", 0}, {"byteOffset", 12}, {"componentType", 5126}, {"count", vertices.size()}, {"type", "VEC3"}},
          {{"bufferView", 1}, {"byteOffset", 0}, {"componentType", 5123}, {"count", indices.size()}, {"type", "SCALAR"}}}},
    };
    return GlbContainer::join(doc.dump(), bin);
}
