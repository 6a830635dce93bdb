// The JSON side of the loader on hand-written .gltf text: what a well-formed file may spell in
// any way JSON allows must load the same, and what is not JSON must be refused, wherever the
// reader cuts the document into pieces for its parser.
#include <string>

#include <gtest/gtest.h>

#include "engine/assets/gltf/GltfLoader.h"
#include "engine/core/Log.h"

using namespace engine::assets;

namespace {

// One triangle in a data: URI (three float positions), then `nodes` nodes on its mesh.
std::string triangleGltf(const std::string& nodes, const std::string& extra = "") {
    // 0,0,0  1,0,0  0,1,0 as little-endian floats, base64.
    const std::string data = "AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA";
    return "{\"asset\":{\"version\":\"2.0\"}" + extra +
           ",\"buffers\":[{\"byteLength\":36,\"uri\":\"data:application/octet-stream;base64," + data +
           "\"}],\"bufferViews\":[{\"buffer\":0,\"byteLength\":36}],"
           "\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":3,\"type\":\"VEC3\"}],"
           "\"meshes\":[{\"name\":\"tri\",\"primitives\":[{\"attributes\":{\"POSITION\":0}}]}],"
           "\"nodes\":[" + nodes + "],\"scenes\":[{\"nodes\":[0]}]}";
}

ModelLoadResult load(const std::string& text) {
    return GltfLoader::loadFromMemory(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

class GltfJson : public ::testing::Test {
protected:
    void SetUp() override { engine::Log::setEcho(false); }
};

TEST_F(GltfJson, AnySpellingJsonAllowsReadsTheSame) {
    struct Case {
        const char* what;
        std::string text;
        std::string name;  // of the one node
    };
    const Case cases[] = {
        {"compact", triangleGltf(R"({"mesh":0,"name":"A"})"), "A"},
        {"blanks and new lines everywhere", "\n\t " + triangleGltf(R"(  {  "mesh" : 0 ,
 "name" : "A"  }  )") + " \r\n", "A"},
        {"an escaped key and escaped name", triangleGltf(R"({"m\u0065sh":0,"name":"say \"hi\" \\ [}"})"), "say \"hi\" \\ [}"},
        {"brackets inside strings", triangleGltf(R"({"mesh":0,"name":"]},{["})", R"(,"extras":{"note":"[[{"})"), "]},{["},
        {"unknown members of every kind skipped",
         triangleGltf(R"({"mesh":0,"name":"A","extras":{"a":[1,{"b":[]}],"c":null,"d":true,"e":-1.5e3}})", R"(,"x":[],"y":0,"z":"s")"),
         "A"},
        {"a byte-order mark", "\xEF\xBB\xBF" + triangleGltf(R"({"mesh":0,"name":"A"})"), "A"},
    };
    for (const Case& c : cases) {
        const ModelLoadResult r = load(c.text);
        ASSERT_TRUE(r.ok()) << c.what << ": " << r.error;
        ASSERT_EQ(r.model->nodes.size(), 1u) << c.what;
        EXPECT_EQ(r.model->nodes[0].name, c.name) << c.what;
        EXPECT_EQ(r.model->triangleCount(), 1u) << c.what;
    }
}

TEST_F(GltfJson, TextThatIsNotJsonIsRefused) {
    const std::string good = triangleGltf(R"({"mesh":0})");
    const std::pair<const char*, std::string> cases[] = {
        {"trailing text", good + " x"},
        {"a second document", good + good},
        {"a missing comma between members", triangleGltf(R"({"mesh":0 "name":"A"})")},
        {"an unclosed string", triangleGltf(R"({"mesh":0,"name":"A})")},
        {"a member without a value", triangleGltf(R"({"mesh":})")},
        {"an index as a string", triangleGltf(R"({"mesh":"0"})")},
        {"an index with a fraction", triangleGltf(R"({"mesh":0.5})")},
        {"a negative count", [] {
             std::string t = triangleGltf(R"({"mesh":0})");
             t.replace(t.find("\"count\":3"), 9, "\"count\":-3");
             return t;
         }()},
        {"a data: URI that is not base64", [] {
             std::string t = triangleGltf(R"({"mesh":0})");
             t.replace(t.find("AAAA"), 4, "A*AA");
             return t;
         }()},
        {"an array where an object belongs", triangleGltf(R"([0])")},
    };
    for (const auto& [what, text] : cases) {
        const ModelLoadResult r = load(text);
        EXPECT_FALSE(r.ok()) << what;
        EXPECT_FALSE(r.error.empty()) << what;
    }
}

// The reader hands its parser runs of about a megabyte of a large array: a node list of some
// 3 MB crosses that boundary twice, and every node comes through in order.
TEST_F(GltfJson, LargeArraysReadWholeAcrossTheirRuns) {
    constexpr int kNodes = 60000;
    std::string nodes = R"({"name":"root","children":[)";
    for (int i = 1; i <= kNodes; ++i) nodes += std::to_string(i) + (i < kNodes ? "," : "");
    nodes += "]}";
    for (int i = 1; i <= kNodes; ++i) nodes += R"(,{"mesh":0,"name":"part )" + std::to_string(i) + R"( with a longish name"})";
    ASSERT_GT(nodes.size(), std::size_t{3} << 20);
    const ModelLoadResult r = load(triangleGltf(nodes));
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.model->nodes.size(), std::size_t{kNodes} + 1);
    for (int i = 1; i <= kNodes; i += 997) EXPECT_EQ(r.model->nodes[static_cast<std::size_t>(i)].name, "part " + std::to_string(i) + " with a longish name");
    EXPECT_EQ(r.model->nodes.back().name, "part " + std::to_string(kNodes) + " with a longish name");
}

}  // namespace
