/*
 * Feeds deliberately broken glTF models to GltfLoader::loadFromMemory and requires a reported
 * error instead of a crash or a half-built model. Tests start from intact bytes and spoil a copy
 * in one of two ways: TestBundles::editJson changes the JSON description, while direct writes
 * change the binary container or its BIN chunk. Most cases then go through expectError, which
 * holds the shared definition of a proper failure. Where damage may by chance leave a loadable
 * model, the test only demands that the result and the error text agree. The direct writes rely on
 * the GLB layout: magic at byte 0, version at 4, total length at 8, JSON chunk length at 12 and
 * JSON text from 20.
 */
#include <cstring>
#include <random>

#include <gtest/gtest.h>

#include "TestBundles.h"
#include "engine/assets/gltf/GltfLoader.h"
#include "engine/core/Log.h"

using namespace engine::assets;
using nlohmann::json;

namespace {

// A proper failure has three signs: not ok, no model left in the result, and a message. A
// non-empty fragment must also occur in that message, which shows that the load failed for the
// intended reason and not at some unrelated check.
void expectError(const std::vector<std::uint8_t>& bytes, const std::string& what, const std::string& fragment = "") {
    const ModelLoadResult r = GltfLoader::loadFromMemory(bytes);
    EXPECT_FALSE(r.ok()) << what;
    EXPECT_FALSE(r.model.has_value()) << what;
    EXPECT_FALSE(r.error.empty()) << what;
    if (!fragment.empty()) {
        EXPECT_NE(r.error.find(fragment), std::string::npos) << what << ": " << r.error;
    }
}

class DamagedBundles : public ::testing::Test {
protected:
    void SetUp() override { engine::Log::setEcho(false); }
};

// The bundles every damage is tried on: plain, textured, Draco-compressed and meshopt-compressed.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> bundles() {
    // The Draco duck is a .gltf with files beside it, so it is packed into a single GLB first; the
    // tests index into these bytes as a GLB.
    return {{"Box", TestBundles::read(TestBundles::path("Box.glb"))},
            {"Duck", TestBundles::read(TestBundles::path("Duck.glb"))},
            {"DracoDuck", TestBundles::packGltf(TestBundles::path("Duck-Draco/Duck.gltf"))},
            {"Meshopt", TestBundles::meshoptCube()}};
}

// The whole bundle must load first, otherwise the errors after the cuts would prove nothing.
TEST_F(DamagedBundles, CutAtAnyLengthIsAnError) {
    PV_REQUIRE_TESTDATA();
    for (const auto& [name, full] : bundles()) {
        ASSERT_TRUE(GltfLoader::loadFromMemory(full).ok()) << name;
        // The small cuts sit on GLB boundaries: 4 leaves just the magic, 12 the complete file
        // header, 19 is one byte short of the first chunk's header and 20 ends right after it. The
        // last two lose only the tail of the file.
        for (std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{4}, std::size_t{12}, std::size_t{19}, std::size_t{20},
                                std::size_t{64}, full.size() / 3, full.size() / 2, full.size() - 8, full.size() - 1}) {
            std::vector<std::uint8_t> bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
            // The header still declares the full length here, so a comparison with the real size
            // is enough to notice the cut.
            expectError(bytes, name + " cut to " + std::to_string(cut));
            // Same cut with the header's length mended, so the damage is met inside the chunks.
            if (bytes.size() >= 12) {
                // The length field occupies bytes 8 to 11, hence the minimum of 12 bytes. The
                // chunk lengths stay as they were, so they now reach past the end.
                const auto n = static_cast<std::uint32_t>(bytes.size());
                std::memcpy(bytes.data() + 8, &n, 4);
                expectError(bytes, name + " cut to " + std::to_string(cut) + " with mended length");
            }
        }
    }
}

TEST_F(DamagedBundles, WrongMagicOrVersionIsAnError) {
    PV_REQUIRE_TESTDATA();
    auto bytes = TestBundles::read(TestBundles::path("Box.glb"));
    auto magic = bytes;
    magic[0] = 'x';
    expectError(magic, "wrong magic", "magic");
    auto version = bytes;
    // The version is a little-endian 32-bit number, so changing its lowest byte turns 2 into 1.
    version[4] = 1;
    expectError(version, "version 1", "version");
    // These 8 bytes are shorter than a GLB header, yet the message must speak of the magic and not
    // merely of a short file.
    expectError(std::vector<std::uint8_t>{'P', 'K', 3, 4, 0, 0, 0, 0}, "a zip file", "magic");
    const std::string notJson = "{ \"asset\": ";
    expectError(std::vector<std::uint8_t>(notJson.begin(), notJson.end()), "cut JSON");
}

// One named change to the parsed JSON. The name ends up in the failure output, as the cases share
// one loop.
struct JsonDamage {
    const char* what;
    std::function<void(json&)> edit;
};

TEST_F(DamagedBundles, BadOffsetsAndReferencesAreErrors) {
    PV_REQUIRE_TESTDATA();
    const auto box = TestBundles::read(TestBundles::path("Box.glb"));
    // Some values are legal alone and wrong only in context. A stride of 252 is the largest glTF
    // permits, but vertex 23 would then start at 23 * 252 = 5796, far beyond the 576 bytes in
    // front of the indices. Listing node 1 as a scene root gives it a second parent because node 0
    // already has it as a child.
    const std::vector<JsonDamage> damages = {
        {"view offset past the buffer", [](json& d) { d["bufferViews"][0]["byteOffset"] = 1u << 30; }},
        {"view longer than the buffer", [](json& d) { d["bufferViews"][0]["byteLength"] = 1u << 30; }},
        {"view on a missing buffer", [](json& d) { d["bufferViews"][0]["buffer"] = 5; }},
        {"accessor offset past its view", [](json& d) { d["accessors"][1]["byteOffset"] = 4000; }},
        {"accessor count past its view", [](json& d) { d["accessors"][1]["count"] = 100000000; }},
        {"accessor on a missing view", [](json& d) { d["accessors"][0]["bufferView"] = 99; }},
        {"huge stride", [](json& d) { d["bufferViews"][1]["byteStride"] = 252; }},
        {"bad component type", [](json& d) { d["accessors"][1]["componentType"] = 5130; }},
        {"positions as VEC2", [](json& d) { d["accessors"][1]["type"] = "VEC2"; }},
        {"indices as floats", [](json& d) { d["accessors"][0]["componentType"] = 5126; }},
        {"missing index accessor", [](json& d) { d["meshes"][0]["primitives"][0]["indices"] = 40; }},
        {"missing position accessor", [](json& d) { d["meshes"][0]["primitives"][0]["attributes"]["POSITION"] = 40; }},
        {"node with a missing mesh", [](json& d) { d["nodes"][1]["mesh"] = 9; }},
        {"node with a missing child", [](json& d) { d["nodes"][0]["children"] = {1, 7}; }},
        {"node that is its own child", [](json& d) { d["nodes"][1]["children"] = {1}; }},
        {"cycle through the root", [](json& d) { d["nodes"][1]["children"] = {0}; }},
        {"node with two parents", [](json& d) { d["scenes"][0]["nodes"] = {0, 1}; }},
        {"scene with a missing node", [](json& d) { d["scenes"][0]["nodes"] = {4}; }},
        {"unknown primitive mode", [](json& d) { d["meshes"][0]["primitives"][0]["mode"] = 9; }},
        {"buffer longer than the BIN chunk", [](json& d) { d["buffers"][0]["byteLength"] = 100000; }},
        {"matrix of 5 numbers", [](json& d) { d["nodes"][0]["matrix"] = {1, 0, 0, 0, 1}; }},
    };
    // Every edit starts from the same undamaged box, so one case cannot hide or cause the failure
    // of another.
    for (const auto& damage : damages) expectError(TestBundles::editJson(box, damage.edit), damage.what);
}

TEST_F(DamagedBundles, IndicesPastTheLastVertexAreAnError) {
    PV_REQUIRE_TESTDATA();
    auto box = TestBundles::read(TestBundles::path("Box.glb"));
    std::size_t size = 0;
    // The pointer leads into box itself, so writing through it damages the bytes that are loaded
    // below.
    std::uint8_t* bin = TestBundles::binChunk(box, &size);
    ASSERT_NE(bin, nullptr);
    // Box.glb keeps its 36 unsigned-short indices at byte 576; the box has 24 vertices.
    const std::uint16_t bad = 24;
    // Overwrites the sixth index, at bytes 586 and 587 of the chunk. Valid indices run from 0 to
    // 23, so 24 is the smallest wrong one and catches an off-by-one bound.
    std::memcpy(bin + 576 + 2 * 5, &bad, 2);
    expectError(box, "index 24 of 24 vertices", "index");
}

TEST_F(DamagedBundles, SparseDataOutOfRangeIsAnError) {
    PV_REQUIRE_TESTDATA();
    const auto sparse = TestBundles::packGltf(TestBundles::path("SimpleSparseAccessor/SimpleSparseAccessor.gltf"));
    ASSERT_TRUE(GltfLoader::loadFromMemory(sparse).ok());
    // The accessor has 14 elements, so a sparse count of 15 is just one too many.
    const std::vector<JsonDamage> damages = {
        {"more sparse values than elements", [](json& d) { d["accessors"][1]["sparse"]["count"] = 15; }},
        {"sparse indices on a missing view", [](json& d) { d["accessors"][1]["sparse"]["indices"]["bufferView"] = 9; }},
        {"sparse values past their view", [](json& d) { d["accessors"][1]["sparse"]["values"]["byteOffset"] = 30; }},
        {"sparse indices as floats", [](json& d) { d["accessors"][1]["sparse"]["indices"]["componentType"] = 5126; }},
    };
    for (const auto& damage : damages) expectError(TestBundles::editJson(sparse, damage.edit), damage.what);

    // A sparse index naming vertex 14 of 14.
    auto bytes = sparse;
    std::size_t size = 0;
    std::uint8_t* bin = TestBundles::binChunk(bytes, &size);
    // The JSON is read back from the bundle to find where the sparse indices lie, instead of
    // fixing their offset in the test.
    const json doc = [&] {
        std::string_view text(reinterpret_cast<const char*>(bytes.data() + 20), 0);
        std::uint32_t len;
        std::memcpy(&len, bytes.data() + 12, 4);
        text = std::string_view(reinterpret_cast<const char*>(bytes.data() + 20), len);
        return json::parse(text.begin(), text.end());
    }();
    const std::size_t view = doc["accessors"][1]["sparse"]["indices"]["bufferView"].get<std::size_t>();
    // glTF lets byteOffset be left out, which means 0.
    const std::size_t at = doc["bufferViews"][view].value("byteOffset", std::size_t{0});
    const std::uint16_t bad = 14;
    // Replaces the first sparse index. Elements run from 0 to 13, so 14 is the first value out of
    // range.
    std::memcpy(bin + at, &bad, 2);
    expectError(bytes, "sparse index past the end", "sparse");
}

TEST_F(DamagedBundles, DamagedDracoDataIsAnErrorNotACrash) {
    PV_REQUIRE_TESTDATA();
    const auto draco = TestBundles::packGltf(TestBundles::path("Duck-Draco/Duck.gltf"));
    // Accessors are looked up through the primitive's attributes and indices, so these edits do
    // not depend on accessor numbering. Erasing NORMAL leaves the Draco extension naming an
    // attribute that the primitive no longer has.
    const std::vector<JsonDamage> damages = {
        {"Draco view that does not exist",
         [](json& d) { d["meshes"][0]["primitives"][0]["extensions"]["KHR_draco_mesh_compression"]["bufferView"] = 50; }},
        {"Draco attribute id that does not exist",
         [](json& d) { d["meshes"][0]["primitives"][0]["extensions"]["KHR_draco_mesh_compression"]["attributes"]["POSITION"] = 77; }},
        {"Draco attribute without accessor",
         [](json& d) { d["meshes"][0]["primitives"][0]["attributes"].erase("NORMAL"); }},
        {"Draco indices accessor that does not exist", [](json& d) { d["meshes"][0]["primitives"][0]["indices"] = 70; }},
        {"Draco view past the buffer", [](json& d) { d["bufferViews"][0]["byteLength"] = 1u << 28; }},
        {"Draco positions of an unknown type",
         [](json& d) { d["accessors"][d["meshes"][0]["primitives"][0]["attributes"]["POSITION"].get<int>()]["componentType"] = 9999; }},
        {"Draco indices as floats",
         [](json& d) { d["accessors"][d["meshes"][0]["primitives"][0]["indices"].get<int>()]["componentType"] = 5126; }},
        // 2,399 points cannot be named by bytes: they would wrap onto the first 256.
        {"Draco indices as bytes",
         [](json& d) { d["accessors"][d["meshes"][0]["primitives"][0]["indices"].get<int>()]["componentType"] = 5121; }},
        {"Draco normals read as two components",
         [](json& d) { d["accessors"][d["meshes"][0]["primitives"][0]["attributes"]["NORMAL"].get<int>()]["type"] = "VEC2"; }},
    };
    for (const auto& damage : damages) expectError(TestBundles::editJson(draco, damage.edit), damage.what);

    // Draco decodes, but its float positions do not fit the bytes the accessor declares:
    // this must be refused, never become a duck of zeros.
    expectError(TestBundles::editJson(draco, [](json& d) {
                    // Unlike 9999 above, 5121 is a valid component type, so a check of the code
                    // alone would let it through. The required word "Draco" ties the refusal to
                    // the decoding.
                    d["accessors"][d["meshes"][0]["primitives"][0]["attributes"]["POSITION"].get<int>()]["componentType"] = 5121;
                }),
                "Draco positions as unsigned bytes", "Draco");

    // Two meshes on one Draco stream: decoded once, both whole.
    const ModelLoadResult shared = GltfLoader::loadFromMemory(TestBundles::editJson(draco, [](json& d) {
        // The copied primitive names the same compressed buffer view as the original.
        d["meshes"].push_back(d["meshes"][0]);
        d["nodes"].push_back({{"mesh", 1}});
        // The node must be appended before this line, since size() - 1 is then its index. Without
        // the scene entry the second mesh would hang on a node outside the scene.
        d["scenes"][0]["nodes"].push_back(d["nodes"].size() - 1);
    }));
    ASSERT_TRUE(shared.ok()) << shared.error;
    ASSERT_EQ(shared.model->meshes.size(), 2u);
    // 4212 triangles make 12,636 indices, so a mesh left empty or short by the sharing is noticed.
    for (const auto& mesh : shared.model->meshes) EXPECT_EQ(mesh->primitives.at(0).indices.size(), 4212u * 3);

    // Scrambled compressed bytes.
    auto bytes = draco;
    std::size_t size = 0;
    std::uint8_t* bin = TestBundles::binChunk(bytes, &size);
    // XOR with a non-zero constant changes each byte it touches. Starting at 16 and stepping by 3
    // below 4000 alters at most 1,328 bytes, fewer if the chunk is shorter.
    for (std::size_t i = 16; i < size && i < 4000; i += 3) bin[i] = static_cast<std::uint8_t>(bin[i] ^ 0x5A);
    const ModelLoadResult r = GltfLoader::loadFromMemory(bytes);
    // Scrambled data may still decode to something, so success is accepted; a failure without a
    // message is not.
    EXPECT_TRUE(r.ok() || !r.error.empty());
}

// Needs no PV_REQUIRE_TESTDATA(), as it uses only meshoptCube() and reads no model by path.
TEST_F(DamagedBundles, DamagedMeshoptDataIsAnError) {
    const auto cube = TestBundles::meshoptCube();
    // The count of 4,000,000,000 still fits an unsigned 32-bit number, but multiplied by a stride
    // of 2 or more it does not, so a 32-bit size would wrap. The stride of 6 breaks the rule that
    // meshopt attribute strides are multiples of 4.
    const std::vector<JsonDamage> damages = {
        {"compressed range past the buffer",
         [](json& d) { d["bufferViews"][0]["extensions"]["EXT_meshopt_compression"]["byteLength"] = 1u << 20; }},
        {"compressed data in a missing buffer", [](json& d) { d["bufferViews"][0]["extensions"]["EXT_meshopt_compression"]["buffer"] = 8; }},
        {"count larger than the data", [](json& d) { d["bufferViews"][0]["extensions"]["EXT_meshopt_compression"]["count"] = 5000; }},
        {"unknown mode", [](json& d) { d["bufferViews"][1]["extensions"]["EXT_meshopt_compression"]["mode"] = "ZIP"; }},
        {"odd attribute stride", [](json& d) { d["bufferViews"][0]["extensions"]["EXT_meshopt_compression"]["byteStride"] = 6; }},
        {"huge count", [](json& d) { d["bufferViews"][0]["extensions"]["EXT_meshopt_compression"]["count"] = 4000000000u; }},
    };
    for (const auto& damage : damages) expectError(TestBundles::editJson(cube, damage.edit), damage.what);
}

// Flipped bytes anywhere, or JSON-like characters dropped into the JSON chunk: whatever
// happens, a clean result or a clean error (this is what the asan preset is for).
TEST_F(DamagedBundles, RandomDamageNeverCrashes) {
    PV_REQUIRE_TESTDATA();
    const char kJsonChars[] = " 0123456789-e.,:[]{}\"";
    // The fixed seed makes failures repeatable. All bundles draw from this one generator, so
    // changing their order or the number of rounds changes the damage in everything that follows.
    std::mt19937 rng(20261223);
    auto all = bundles();
    all.emplace_back("Sparse", TestBundles::packGltf(TestBundles::path("SimpleSparseAccessor/SimpleSparseAccessor.gltf")));
    all.emplace_back("Instancing", TestBundles::read(TestBundles::path("SimpleInstancing.glb")));
    for (const auto& [name, full] : all) {
        std::uint32_t jsonLength = 0;
        std::memcpy(&jsonLength, full.data() + 12, 4);
        // Draco can take seconds to reject some damaged streams, so it gets fewer rounds.
        const int rounds = name == "DracoDuck" ? 40 : 300;
        for (int round = 0; round < rounds; ++round) {
            auto bytes = full;
            const int flips = 1 + static_cast<int>(rng() % 6);
            for (int f = 0; f < flips; ++f) {
                // Even rounds hit any byte, headers and binary data included. Odd rounds stay
                // inside the JSON text, where such characters can leave it parseable but with
                // different numbers or structure.
                if (round % 2 == 0) {
                    bytes[rng() % bytes.size()] = static_cast<std::uint8_t>(rng());
                } else {
                    // The - 1 keeps the string's terminating zero out of the draw.
                    bytes[20 + rng() % jsonLength] = static_cast<std::uint8_t>(kJsonChars[rng() % (sizeof kJsonChars - 1)]);
                }
            }
            const ModelLoadResult r = GltfLoader::loadFromMemory(bytes);
            // Success and an empty message must go together: this catches both a silent failure
            // and a model returned along with an error.
            EXPECT_EQ(r.ok(), r.error.empty()) << name << " round " << round;
        }
    }
}

}  // namespace
