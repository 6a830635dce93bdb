// Small files that declare huge amounts: each must be refused as too large, from the counts,
// before the memory is taken, while sound models of any size up to the budget still load.
#include <cstring>
#include <unistd.h>

#include <gtest/gtest.h>

#include "TestBundles.h"
#include "engine/assets/gltf/GlbContainer.h"
#include "engine/assets/gltf/GltfError.h"
#include "engine/assets/gltf/GltfLoader.h"
#include "engine/assets/gltf/LoadBudget.h"
#include "engine/core/DeviceMemory.h"
#include "engine/core/Log.h"
#include "tools/modelgen/ModelGenerator.h"

using namespace engine::assets;
using nlohmann::json;

namespace {

class LoadBudgetTest : public ::testing::Test {
protected:
    // Runs before each test, so no test depends on an earlier one having turned the echo off.
    void SetUp() override { engine::Log::setEcho(false); }
};

// One triangle (3 float positions in the BIN chunk) under node 0; `edit` adds the hostile part.
std::vector<std::uint8_t> triangle(const std::function<void(json&, std::vector<std::uint8_t>&)>& edit) {
    // Three vertices of three 4-byte floats make 36 bytes, which the view's byteLength and the
    // accessor's count of 3 have to match.
    std::vector<std::uint8_t> bin(36, 0);
    const float p[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    std::memcpy(bin.data(), p, sizeof p);
    // In these nested lists a list of string-first pairs becomes an object, and one more pair of
    // braces around it makes an array holding that object. Dropping a brace level changes the
    // JSON's shape without a compile error. Component type 5126 is glTF's 32-bit float.
    json doc = {
        {"asset", {{"version", "2.0"}}},
        {"scene", 0},
        {"scenes", {{{"nodes", {0}}}}},
        {"nodes", {{{"name", "Part"}, {"mesh", 0}}}},
        {"meshes", {{{"name", "triangle"}, {"primitives", {{{"attributes", {{"POSITION", 0}}}}}}}}},
        {"buffers", {{{"byteLength", 36}}}},
        {"bufferViews", {{{"buffer", 0}, {"byteOffset", 0}, {"byteLength", 36}}}},
        {"accessors", {{{"bufferView", 0}, {"componentType", 5126}, {"count", 3}, {"type", "VEC3"},
                        {"min", {0, 0, 0}}, {"max", {1, 1, 0}}}}},
    };
    // The edit may append to bin, as addImage does, so the buffer's byteLength is written after
    // it. In the other order the appended bytes would lie past the declared buffer, and the load
    // would fail for that instead of for its size.
    edit(doc, bin);
    doc["buffers"][0]["byteLength"] = bin.size();
    return GlbContainer::join(doc.dump(), bin);
}

// An accessor without a buffer view: zeros, `count` of `type` floats.
int addViewless(json& doc, long long count, const char* type) {
    // The entry stays a few dozen bytes of JSON whatever the count says, which is how a tiny file
    // can ask for gigabytes. The return value is the index of the accessor just added, for use in
    // an attribute.
    doc["accessors"].push_back({{"componentType", 5126}, {"count", count}, {"type", type}});
    return static_cast<int>(doc["accessors"].size() - 1);
}

// The image bytes appended to the BIN chunk as image 0 of a textured material on the triangle.
void addImage(json& doc, std::vector<std::uint8_t>& bin, const std::vector<std::uint8_t>& image, const char* mime) {
    // The offset is taken before the insert, so it points at the image's first byte.
    const std::size_t at = bin.size();
    bin.insert(bin.end(), image.begin(), image.end());
    // Rounds the chunk up to a multiple of four: 36 bytes of triangle and a 66-byte PNG make 102,
    // padded to 104. The view still declares 66, so the padding is not part of the image.
    bin.resize((bin.size() + 3) & ~std::size_t{3}, 0);
    doc["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", at}, {"byteLength", image.size()}});
    // The image refers to the view pushed just above, so that push has to come first.
    doc["images"] = {{{"bufferView", doc["bufferViews"].size() - 1}, {"mimeType", mime}}};
    doc["textures"] = {{{"source", 0}}};
    doc["materials"] = {{{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}}};
    doc["meshes"][0]["primitives"][0]["material"] = 0;
}

// A PNG whose header declares width x height; its pixel data is a few bytes (stb reads no CRC).
std::vector<std::uint8_t> pngHeader(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // PNG stores numbers with the high byte first: 16000 is written as 00 00 3E 80.
    auto be32 = [&](std::uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
    };
    // Writes a chunk as length, four-letter type, body and checksum field. The length counts the
    // body alone, and the checksum is left at zero.
    auto chunk = [&](const char* type, const std::vector<std::uint8_t>& body) {
        be32(static_cast<std::uint32_t>(body.size()));
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), body.begin(), body.end());
        be32(0);
    };
    std::vector<std::uint8_t> ihdr;
    // Width and height take eight bytes; with the five appended below they fill the 13-byte header
    // body.
    for (std::uint32_t v : {width, height})
        for (int s = 24; s >= 0; s -= 8) ihdr.push_back(static_cast<std::uint8_t>(v >> s));
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
    chunk("IHDR", ihdr);
    chunk("IDAT", {0x78, 0x9C, 0x63, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01});
    chunk("IEND", {});
    return out;
}

// A JPEG that is only a start-of-frame declaring width x height.
std::vector<std::uint8_t> jpegHeader(std::uint16_t width, std::uint16_t height) {
    // A JPEG frame header gives the height before the width, high byte first, so 60000 becomes EA
    // 60. Two bytes per side cap either one at 65535.
    return {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, static_cast<std::uint8_t>(height >> 8), static_cast<std::uint8_t>(height),
            static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(width), 0x03, 0x01, 0x22, 0x00, 0x02, 0x11, 0x01,
            0x03, 0x11, 0x01, 0xFF, 0xD9};
}

// Packs three bytes into 24 bits and cuts them into four 6-bit digits. A last group of n bytes
// gives n + 1 digits and is filled up with '='. The single byte 0x89 becomes 0x890000, digits 34
// and 16, hence "iQ==".
std::string base64(const std::vector<std::uint8_t>& bytes) {
    static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t v = 0;
        // Missing bytes are shifted in as zeros, so the bytes that exist keep their places at the
        // top of the 24 bits.
        for (std::size_t k = 0; k < 3; ++k) v = v << 8 | (k < n ? bytes[i + k] : 0u);
        for (std::size_t k = 0; k < 4; ++k) out += k <= n ? kDigits[(v >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

// Being refused is not enough: the result has to carry the tooLarge flag and say so in its
// message, which tells it from an ordinary parse error. The bytes booked must also stay within the
// limit for this input size, so the charge that went over was turned down and not added.
void expectTooLarge(const std::vector<std::uint8_t>& bytes, const std::string& what) {
    const ModelLoadResult r = GltfLoader::loadFromMemory(bytes);
    EXPECT_FALSE(r.ok()) << what;
    EXPECT_TRUE(r.tooLarge) << what << ": " << r.error;
    EXPECT_NE(r.error.find("too large"), std::string::npos) << what << ": " << r.error;
    EXPECT_LE(r.bytesBooked, LoadBudget(bytes.size()).limit()) << what;
}

TEST_F(LoadBudgetTest, HugeDeclaredCountsInSmallFilesAreRefusedAsTooLarge) {
    struct Case {
        const char* what;
        std::function<void(json&, std::vector<std::uint8_t>&)> edit;
    };
    const std::vector<Case> cases = {
        {"positions without data, 2^24 of them, eight times over",
         [](json& d, auto&) {
             // Each of the eight primitives gets an accessor of its own, so sharing one decoded
             // array cannot lower the cost. One holds 2^24 positions of 12 bytes, 192 MiB;
             // together they ask for 1.5 GiB.
             d["meshes"][0]["primitives"] = json::array();
             for (int i = 0; i < 8; ++i) d["meshes"][0]["primitives"].push_back({{"attributes", {{"POSITION", addViewless(d, 1 << 24, "VEC3")}}}});
         }},
        {"a million instances from a translation without data",
         [](json& d, auto&) {
             d["extensionsUsed"] = {"EXT_mesh_gpu_instancing"};
             // The TRANSLATION accessor's count sets the number of instances, so this one number
             // stands for a million child nodes.
             d["nodes"][0]["extensions"] = {{"EXT_mesh_gpu_instancing", {{"attributes", {{"TRANSLATION", addViewless(d, 1000000, "VEC3")}}}}}};
         }},
        {"a PNG declaring 16000 x 16000 pixels", [](json& d, auto& bin) { addImage(d, bin, pngHeader(16000, 16000), "image/png"); }},
        {"a JPEG declaring 60000 x 60000 pixels", [](json& d, auto& bin) { addImage(d, bin, jpegHeader(60000, 60000), "image/jpeg"); }},
    };
    for (const Case& c : cases) expectTooLarge(triangle(c.edit), c.what);

    // The same picture as a data: URI, decoded from the JSON's own text.
    expectTooLarge(triangle([](json& d, auto&) {
                       // At four bytes a pixel the picture would take 1,024,000,000 bytes, while
                       // the PNG that declares it has 66.
                       d["images"] = {{{"uri", "data:image/png;base64," + base64(pngHeader(16000, 16000))}}};
                       d["textures"] = {{{"source", 0}}};
                       d["materials"] = {{{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}}};
                   }),
                   "a PNG data URI declaring 16000 x 16000 pixels");

    // Meshopt: the decoded size comes from the declared count alone.
    expectTooLarge(TestBundles::editJson(TestBundles::meshoptCube(),
                                         [](json& d) { d["bufferViews"][0]["extensions"]["EXT_meshopt_compression"]["count"] = 20000000; }),
                   "meshopt view declaring 20,000,000 vertices");
}

TEST_F(LoadBudgetTest, DataFreeAccessorsAndInstancesWithinTheBudgetStillLoad) {
    // glTF allows accessors without a buffer view: zeros, here 10,000 instances at the origin.
    const auto bytes = triangle([](json& d, auto&) {
        d["extensionsUsed"] = {"EXT_mesh_gpu_instancing"};
        d["nodes"][0]["extensions"] = {{"EXT_mesh_gpu_instancing", {{"attributes", {{"TRANSLATION", addViewless(d, 10000, "VEC3")}}}}}};
    });
    const ModelLoadResult r = GltfLoader::loadFromMemory(bytes);
    ASSERT_TRUE(r.ok()) << r.error;
    // Each instance becomes a child of the node that carried the extension.
    EXPECT_EQ(r.model->nodes[0].children.size(), 10000u);
    // A lower bound on the charge: without it the test would also pass if the instances were
    // loaded but never booked.
    EXPECT_GT(r.bytesBooked, 10000u * LoadBudget::kNodeCost);
}

// The factors are chosen so that real models use well under their budget: half of it at most.
TEST_F(LoadBudgetTest, RealModelsAndTheLargeGeneratedOneLoadWithRoomToSpare) {
    PV_REQUIRE_TESTDATA();
    namespace fs = std::filesystem;
    int checked = 0;
    for (const auto& entry : fs::recursive_directory_iterator(TestBundles::dataDir())) {
        const fs::path& file = entry.path();
        if (file.extension() != ".glb" && file.extension() != ".gltf") continue;
        // The budget depends on the size of the input. A .glb is one file, but a .gltf keeps
        // buffers and images beside it, so the whole folder is added up.
        std::uint64_t input = 0;  // a .gltf reads the files beside it
        if (file.extension() == ".gltf") {
            for (const auto& beside : fs::directory_iterator(file.parent_path())) input += beside.file_size();
        } else {
            input = fs::file_size(file);
        }
        const ModelLoadResult r = GltfLoader::loadFromFile(file);
        ASSERT_TRUE(r.ok()) << file << ": " << r.error;
        EXPECT_LE(r.bytesBooked, LoadBudget(input).limit() / 2) << file;
        ++checked;
    }
    // Without a minimum, an empty data folder would let the loop pass with nothing checked.
    EXPECT_GE(checked, 15);

    // Generated in memory, so this part tests one large model, averaging 100 triangles a part,
    // without a file on disk.
    const auto large = tools::ModelGenerator::generate({.parts = 20000, .triangles = 2000000});
    const ModelLoadResult r = GltfLoader::loadFromMemory(large);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_LE(r.bytesBooked, LoadBudget(large.size()).limit() / 2);
}

TEST_F(LoadBudgetTest, LimitGrowsWithTheFileUpToTheCeiling) {
    EXPECT_EQ(LoadBudget(0).limit(), LoadBudget::kBase);
    EXPECT_EQ(LoadBudget(1000).limit(), LoadBudget::kBase + 1000 * LoadBudget::kPerInputByte);
    EXPECT_EQ(LoadBudget(std::uint64_t{1} << 40).limit(), LoadBudget::ceiling());
    EXPECT_EQ(LoadBudget(UINT64_MAX).limit(), LoadBudget::ceiling());
    // The ceiling follows the device: a quarter of its memory, never below 1 GiB.
    const auto physical = static_cast<std::uint64_t>(sysconf(_SC_PHYS_PAGES)) * static_cast<std::uint64_t>(sysconf(_SC_PAGE_SIZE));
    EXPECT_EQ(LoadBudget::ceiling(), std::max(LoadBudget::kMinCeiling, physical / 4));
    EXPECT_EQ(engine::DeviceMemory::physicalBytes(), physical);
    EXPECT_EQ(LoadBudget::kMinCeiling, std::uint64_t{1} << 30);
    LoadBudget budget(0);
    budget.charge(1, LoadBudget::kBase, "all of it");
    EXPECT_THROW(budget.charge(1, 1, "one byte more"), GltfError);
    EXPECT_THROW(LoadBudget(0).charge(UINT64_MAX, UINT64_MAX, "an overflowing product"), GltfError);
}

}  // namespace
