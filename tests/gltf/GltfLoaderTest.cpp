/*
 * Loads glTF bundles from files and from memory and checks the resulting tree, geometry, names,
 * textures, errors and log lines. Tests that expect success mostly go through loadOk, which
 * records a failure and hands back an empty model. Error, warning and in-memory cases call the
 * loader directly, because they need the whole result. Tests that read the shared model files
 * start with PV_REQUIRE_TESTDATA, while the quantisation test builds its own bytes. Two tests
 * write to the temporary folder and must remove what they wrote.
 */
#include <fstream>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "TestBundles.h"
#include "engine/assets/gltf/GlbContainer.h"
#include "engine/assets/gltf/GltfLoader.h"
#include "engine/core/Log.h"

using namespace engine::assets;
using engine::Bounds;

namespace {

ModelData loadOk(const std::string& name, const LoadOptions& options = {}) {
    // The check is an EXPECT because the ASSERT macros return without a value and cannot stand in
    // a function that returns one. The model is returned by value, but its meshes and images are
    // held by shared pointers, so the copy does not duplicate geometry or pixels.
    const ModelLoadResult r = GltfLoader::loadFromFile(TestBundles::path(name), options);
    EXPECT_TRUE(r.ok()) << name << ": " << r.error;
    return r.ok() ? *r.model : ModelData{};
}

int countNodes(const ModelData& m, const std::function<bool(const NodeData&)>& test) {
    int n = 0;
    for (const auto& node : m.nodes) n += test(node) ? 1 : 0;
    return n;
}

// Every node index appears once, parents come before children, and links agree both ways.
void expectConsistentTree(const ModelData& m) {
    // Counts how often each node is reached, as a root or as someone's child. With roots {0} and
    // nodes 1 and 2 as children of 0, it ends as 1, 1, 1; an orphan would stay at 0 and a node
    // under two parents would reach 2.
    std::vector<int> seen(m.nodes.size(), 0);
    for (int root : m.roots) {
        // A failing ASSERT leaves only this helper; the test that called it carries on.
        ASSERT_GE(root, 0);
        EXPECT_EQ(m.nodes[static_cast<std::size_t>(root)].parent, -1);
        ++seen[static_cast<std::size_t>(root)];
    }
    for (std::size_t i = 0; i < m.nodes.size(); ++i) {
        for (int c : m.nodes[i].children) {
            // Strictly greater also rules out cycles, and it lets one forward pass over the nodes
            // find each parent already handled.
            ASSERT_GT(c, static_cast<int>(i)) << "children follow their parent";
            EXPECT_EQ(m.nodes[static_cast<std::size_t>(c)].parent, static_cast<int>(i));
            ++seen[static_cast<std::size_t>(c)];
        }
        EXPECT_FALSE(m.nodes[i].name.empty());
        // A mesh index of -1 marks a node that draws nothing, so only the others are checked
        // against the mesh list.
        if (m.nodes[i].mesh >= 0) {
            ASSERT_LT(m.nodes[i].mesh, static_cast<int>(m.meshes.size()));
        }
    }
    for (int s : seen) EXPECT_EQ(s, 1);
    // Normals are required, one per position, whether read or generated. Texture coordinates are
    // all or nothing. Indices form a plain triangle list, three per triangle, each pointing into
    // the primitive's own positions.
    for (const auto& mesh : m.meshes) {
        for (const auto& p : mesh->primitives) {
            EXPECT_EQ(p.normals.size(), p.positions.size());
            EXPECT_TRUE(p.uv0.empty() || p.uv0.size() == p.positions.size());
            EXPECT_EQ(p.indices.size() % 3, 0u);
            for (std::uint32_t i : p.indices) ASSERT_LT(i, p.positions.size());
        }
    }
}

// What one file must give once loaded, not the raw counts in its JSON. SimpleInstancing has one
// mesh of 12 triangles placed 125 times: 126 nodes with the holder, 1 mesh, and 125 * 12 = 1500
// triangles.
struct ModelCase {
    const char* file;
    std::size_t nodes;
    std::size_t roots;
    std::size_t meshes;
    std::size_t primitives;
    std::size_t triangles;  // drawn, counting every use of a shared mesh
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of ModelCase.
// Without it a failing case is shown as the raw bytes of the struct.
void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.file; }

class RealModels : public ::testing::TestWithParam<ModelCase> {};

// Counts from the models' notes; nodes exclude camera-only nodes, instancing adds its instances,
// and a skinned mesh counts once per skin it is posed by.
TEST_P(RealModels, TreeAndCountsMatchTheFile) {
    PV_REQUIRE_TESTDATA();
    const ModelCase& c = GetParam();
    const ModelData m = loadOk(c.file);
    EXPECT_EQ(m.nodes.size(), c.nodes);
    EXPECT_EQ(m.roots.size(), c.roots);
    EXPECT_EQ(m.meshes.size(), c.meshes);
    // Summed over the mesh list, so a mesh drawn by several nodes counts once here, unlike in the
    // triangle count below.
    std::size_t primitives = 0;
    for (const auto& mesh : m.meshes) primitives += mesh->primitives.size();
    EXPECT_EQ(primitives, c.primitives);
    EXPECT_EQ(m.triangleCount(), c.triangles);
    expectConsistentTree(m);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RealModels,
    ::testing::Values(ModelCase{"2CylinderEngine.glb", 81, 1, 29, 34, 121496}, ModelCase{"Box.glb", 2, 1, 1, 1, 12},
                      ModelCase{"BoxTextured.glb", 2, 1, 1, 1, 12}, ModelCase{"Duck.glb", 2, 1, 1, 1, 4212},
                      ModelCase{"Duck-Draco/Duck.gltf", 2, 1, 1, 1, 4212}, ModelCase{"Fox.glb", 26, 2, 1, 1, 576},
                      ModelCase{"MetalRoughSpheresNoTextures.glb", 119, 3, 102, 123, 1040409},
                      ModelCase{"MultipleScenes/MultipleScenes.gltf", 1, 1, 1, 1, 2},
                      ModelCase{"NegativeScaleTest.glb", 14, 8, 8, 8, 7724},
                      // One mesh under 84 skins: each is posed on its own (rest pose).
                      ModelCase{"RecursiveSkeletons.glb", 924, 88, 84, 84, 6384},
                      ModelCase{"SimpleInstancing.glb", 126, 1, 1, 1, 1500},
                      ModelCase{"SimpleSparseAccessor/SimpleSparseAccessor.gltf", 1, 1, 1, 1, 12},
                      ModelCase{"TransmissionTest.glb", 24, 15, 22, 22, 128775},
                      ModelCase{"Unicode❤♻Test.glb", 1, 1, 1, 1, 2}, ModelCase{"VC.glb", 220, 1, 135, 167, 8383}),
    [](const auto& testInfo) {
        // GoogleTest accepts only letters, digits and underscores in a case name and needs each
        // name to be unique. "Duck-Draco/Duck.gltf" becomes "DuckDracoDuckgltf", apart from
        // "Duckglb"; two files that differ only in punctuation would collide.
        std::string name;
        for (char ch : std::string(testInfo.param.file)) {
            // The cast matters for the UTF-8 bytes in one of the file names: where char is signed
            // they are negative, and std::isalnum is undefined for such values.
            if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
        }
        return name;
    });

TEST(GltfLoader, CadAssemblySkipsTheLeadingCameraAndNamesPartsFromTheirMeshes) {
    PV_REQUIRE_TESTDATA();
    const ModelData m = loadOk("2CylinderEngine.glb");
    ASSERT_EQ(m.roots.size(), 1u);
    const NodeData& root = m.nodes[static_cast<std::size_t>(m.roots[0])];
    EXPECT_EQ(root.sourceIndex, 0) << "the assembly, not the camera node 81, is the first root";
    EXPECT_EQ(root.children.size(), 13u);
    EXPECT_EQ(root.name, "Node 0");
    EXPECT_GE(m.findByName("Piston_123-844_0_Parts_1"), 0);

    // The file names none of these nodes, which the empty sourceName confirms, so the names
    // checked here are the derived ones. A set as large as the node list means that no two of them
    // are equal.
    std::set<std::string> names;
    for (const auto& node : m.nodes) {
        EXPECT_TRUE(node.sourceName.empty());
        EXPECT_EQ(node.name.find('/'), std::string::npos);
        names.insert(node.name);
    }
    EXPECT_EQ(names.size(), m.nodes.size()) << "unnamed parts must stay apart for search and basket";

    // The same file gives the same names every time.
    const ModelData again = loadOk("2CylinderEngine.glb");
    for (std::size_t i = 0; i < m.nodes.size(); ++i) EXPECT_EQ(m.nodes[i].name, again.nodes[i].name);
}

TEST(GltfLoader, MeshUsedByManyNodesIsSharedNotCopied) {
    PV_REQUIRE_TESTDATA();
    const ModelData m = loadOk("2CylinderEngine.glb");
    // Nodes per mesh index. Only meshes that some node draws get a key, so the size check further
    // down also shows that no unused mesh was kept.
    std::map<int, int> uses;
    for (const auto& node : m.nodes) {
        if (node.mesh >= 0) ++uses[node.mesh];
    }
    int most = 0;
    for (const auto& [mesh, n] : uses) most = std::max(most, n);
    EXPECT_EQ(most, 20);
    EXPECT_EQ(uses.size(), m.meshes.size());

    // A copy of the model shares the geometry.
    const ModelData copy = m;
    for (std::size_t i = 0; i < m.meshes.size(); ++i) EXPECT_EQ(copy.meshes[i].get(), m.meshes[i].get());
    // The model and its copy each hold a reference, so the count is at least 2.
    EXPECT_GT(m.meshes[0].use_count(), 1);
}

TEST(GltfLoader, GpuInstancesBecomeChildNodesSharingOneMesh) {
    PV_REQUIRE_TESTDATA();
    const ModelData m = loadOk("SimpleInstancing.glb");
    const NodeData& holder = m.nodes[static_cast<std::size_t>(m.roots[0])];
    // The mesh moves to the instances. If the holder still drew it, the file would count 126 * 12
    // = 1512 triangles instead of 1500.
    EXPECT_EQ(holder.mesh, -1);
    ASSERT_EQ(holder.children.size(), 125u);
    // glm::vec3 has no ordering of its own, so the set compares x, then y, then z. Two instances
    // at exactly the same place would collapse into one entry and make the size fall below 125.
    std::set<glm::vec3, bool (*)(const glm::vec3&, const glm::vec3&)> places(
        [](const glm::vec3& a, const glm::vec3& b) { return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z); });
    for (int c : holder.children) {
        EXPECT_EQ(m.nodes[static_cast<std::size_t>(c)].mesh, 0);
        places.insert(m.nodes[static_cast<std::size_t>(c)].translation);
    }
    EXPECT_EQ(places.size(), 125u);
}

TEST(GltfLoader, DefaultSceneIsTheOneTheFileNames) {
    PV_REQUIRE_TESTDATA();
    const ModelData def = loadOk("MultipleScenes/MultipleScenes.gltf");
    EXPECT_EQ(def.sceneIndex, 1);
    EXPECT_EQ(def.triangleCount(), 2u) << "scene 1 holds the square";
    LoadOptions first;
    first.scene = 0;
    const ModelData other = loadOk("MultipleScenes/MultipleScenes.gltf", first);
    EXPECT_EQ(other.sceneIndex, 0);
    EXPECT_EQ(other.triangleCount(), 1u) << "scene 0 holds the triangle";

    LoadOptions missing;
    missing.scene = 7;
    // Called directly because the load must fail. An index without a scene is an error that names
    // the index, not a fall back to the default scene.
    const ModelLoadResult r = GltfLoader::loadFromFile(TestBundles::path("MultipleScenes/MultipleScenes.gltf"), missing);
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.error.find("scene 7"), std::string::npos);
}

TEST(GltfLoader, DracoDuckDecodesLikeThePlainDuck) {
    PV_REQUIRE_TESTDATA();
    const ModelData plain = loadOk("Duck.glb");
    const ModelData draco = loadOk("Duck-Draco/Duck.gltf");
    // The same model as one block of bytes, so the Draco data is decoded on the path without a
    // folder as well as on the path with one.
    const ModelLoadResult packed = GltfLoader::loadFromMemory(TestBundles::packGltf(TestBundles::path("Duck-Draco/Duck.gltf")));
    ASSERT_TRUE(packed.ok()) << packed.error;
    for (const ModelData* m : {&draco, &*packed.model}) {
        ASSERT_EQ(m->meshes.size(), 1u);
        const PrimitiveData& p = m->meshes[0]->primitives[0];
        EXPECT_EQ(p.triangleCount(), 4212u);
        // The normals must come out of the compressed data; had the loader computed them itself,
        // this flag would be set.
        EXPECT_FALSE(p.normalsGenerated);
        EXPECT_EQ(p.uv0.size(), p.positions.size());
        // Draco quantises positions: the box agrees with the plain duck to well under 1%.
        const Bounds& a = plain.meshes[0]->bounds;
        const Bounds& b = m->meshes[0]->bounds;
        // Half a percent of the length of the plain duck's box, so the limit follows the model's
        // own units.
        const float tolerance = 0.005f * glm::length(a.size());
        EXPECT_LT(glm::length(a.min - b.min), tolerance);
        EXPECT_LT(glm::length(a.max - b.max), tolerance);
    }
    // The file's texture beside it is read; the packed bundle from memory may not read files.
    ASSERT_EQ(draco.images.size(), 1u);
    EXPECT_FALSE(draco.images[0]->empty());
    // A texture that cannot be read does not fail the load. The image keeps its place in the list
    // without pixels, and the geometry is still usable.
    EXPECT_TRUE(packed.model->images[0]->empty());
}

TEST(GltfLoader, MirroringTransformsAreFlaggedAndMatricesKeptExactly) {
    PV_REQUIRE_TESTDATA();
    const ModelData neg = loadOk("NegativeScaleTest.glb");
    EXPECT_EQ(countNodes(neg, [](const NodeData& n) { return n.determinantSign < 0; }), 6);
    for (const auto& node : neg.nodes) {
        // Signs multiply down the tree, with a root's missing parent counting as 1. A mirrored
        // node under a mirrored parent gives -1 * -1 = 1 and is not mirrored in the world.
        const int parentSign = node.parent >= 0 ? neg.nodes[static_cast<std::size_t>(node.parent)].worldDeterminantSign : 1;
        EXPECT_EQ(node.worldDeterminantSign, parentSign * node.determinantSign) << node.name;
        // The index comes from the node's address, so the loop variable has to stay a reference
        // into neg.nodes. The determinant is taken from the upper 3x3 part, and a value of exactly
        // zero counts as 1.
        EXPECT_EQ(node.worldDeterminantSign, glm::determinant(glm::mat3(neg.worldMatrix(static_cast<int>(&node - neg.nodes.data())))) < 0 ? -1 : 1);
    }
    // A mesh drawn both mirrored and not is still one shared mesh.
    std::map<int, std::set<int>> signsPerMesh;
    for (const auto& node : neg.nodes) {
        if (node.mesh >= 0) signsPerMesh[node.mesh].insert(node.worldDeterminantSign);
    }
    // Since one mesh appears with both signs, the mirroring has to be kept per node; reversing the
    // triangles in the shared mesh would spoil its other uses.
    EXPECT_TRUE(std::any_of(signsPerMesh.begin(), signsPerMesh.end(), [](const auto& e) { return e.second.size() == 2; }));

    const ModelData vc = loadOk("VC.glb");
    EXPECT_EQ(countNodes(vc, [](const NodeData& n) { return n.determinantSign < 0; }), 13);
    for (const auto& node : vc.nodes) {
        // Translation, rotation and scale cannot express shear, so for such a node only the matrix
        // is exact and there is nothing to rebuild.
        if (node.hasShear) continue;
        // glTF applies scale first, then rotation, then translation, hence this order of the
        // product. Any other order gives a different matrix for most nodes.
        const glm::mat4 back = glm::translate(glm::mat4(1.0f), node.translation) * glm::mat4_cast(node.rotation) *
                               glm::scale(glm::mat4(1.0f), node.scale);
        for (int c = 0; c < 4; ++c) {
            // glm matrices are indexed column first. The tolerance is absolute near zero and
            // relative for large entries: 0.001 for an entry of 0, about 1 for an entry of 1000.
            for (int r = 0; r < 4; ++r) ASSERT_NEAR(back[c][r], node.matrix[c][r], 1e-3f * (1.0f + std::abs(node.matrix[c][r]))) << node.name;
        }
    }
    // 11 nodes of the file carry a mesh and children; for 7 of them the children are cameras.
    EXPECT_EQ(countNodes(vc, [](const NodeData& n) { return n.mesh >= 0 && !n.children.empty(); }), 4);
}

TEST(GltfLoader, NamesKeepUnicodeAndFileNamesWinOverDerivedOnes) {
    PV_REQUIRE_TESTDATA();
    const ModelData uni = loadOk("Unicode❤♻Test.glb");
    EXPECT_EQ(uni.nodes[0].name, "Unicode❤♻Mesh");
    EXPECT_EQ(uni.materials.at(0).name, "Unicode❤♻Material");

    // The author's duplicate names stay as they are.
    const ModelLoadResult ttResult = GltfLoader::loadFromFile(TestBundles::path("TransmissionTest.glb"));
    ASSERT_TRUE(ttResult.ok()) << ttResult.error;
    const ModelData& tt = *ttResult.model;
    // Derived names are kept apart, but names written in the file are not altered to make them
    // unique.
    EXPECT_EQ(countNodes(tt, [](const NodeData& n) { return n.name == "BlueTransWithMask"; }), 3);
    EXPECT_NE(tt.nodes[static_cast<std::size_t>(tt.roots[0])].name, "Camera");
    EXPECT_TRUE(std::any_of(ttResult.warnings.begin(), ttResult.warnings.end(), [](const std::string& w) { return w.find("KHR_xmp") != std::string::npos; }))
        << "an unknown optional extension is ignored with a warning";

    const ModelData spheres = loadOk("MetalRoughSpheresNoTextures.glb");
    EXPECT_GE(spheres.findByName("m0%_r16%"), 0);
    EXPECT_EQ(spheres.nodes[static_cast<std::size_t>(spheres.roots[0])].name, spheres.nodes[static_cast<std::size_t>(spheres.roots[0])].sourceName);

    // A slash is the search's path separator, but a part name from the file is kept as it is.
    const auto slashed = TestBundles::editJson(TestBundles::read(TestBundles::path("Box.glb")),
                                               [](nlohmann::json& doc) { doc["nodes"][1]["name"] = "CW-1/2 Bracket"; });
    const ModelLoadResult withSlash = GltfLoader::loadFromMemory(slashed);
    ASSERT_TRUE(withSlash.ok()) << withSlash.error;
    EXPECT_GE(withSlash.model->findByName("CW-1/2 Bracket"), 0);

    const ModelData fox = loadOk("Fox.glb");
    EXPECT_EQ(fox.nodes[static_cast<std::size_t>(fox.roots[0])].name, "root");
    EXPECT_GE(fox.findByName("b_Root_00"), 0);
    EXPECT_GE(fox.findByName("fox"), 0);
}

TEST(GltfLoader, SparseAccessorReplacesTheListedVertices) {
    PV_REQUIRE_TESTDATA();
    LoadOptions smooth;
    // Smooth normals keep the file's 14 vertices. The default flat normals would split them into
    // 36, and the vertex numbers below would no longer be those of the file.
    smooth.missingNormals = LoadOptions::MissingNormals::Smooth;
    const ModelData m = loadOk("SimpleSparseAccessor/SimpleSparseAccessor.gltf", smooth);
    const PrimitiveData& p = m.meshes.at(0)->primitives.at(0);
    ASSERT_EQ(p.positions.size(), 14u);
    // The base grid lies at y 0..1; the sparse values lift vertices 8, 10 and 12 to y 2, 3, 4.
    EXPECT_FLOAT_EQ(p.positions[8].y, 2.0f);
    EXPECT_FLOAT_EQ(p.positions[10].y, 3.0f);
    EXPECT_FLOAT_EQ(p.positions[12].y, 4.0f);
    // Vertex 9 lies between two replaced ones but is not in the sparse list, so it keeps its base
    // value.
    EXPECT_FLOAT_EQ(p.positions[9].y, 1.0f);
    // The bounds have to include the replaced values; taken from the base grid alone they would
    // end at y 1.
    EXPECT_FLOAT_EQ(p.bounds.max.y, 4.0f);
}

TEST(GltfLoader, MissingNormalsAreMadeFlatOrSmooth) {
    PV_REQUIRE_TESTDATA();
    const ModelData flat = loadOk("SimpleSparseAccessor/SimpleSparseAccessor.gltf");
    const PrimitiveData& f = flat.meshes.at(0)->primitives.at(0);
    EXPECT_TRUE(f.normalsGenerated);
    // 12 triangles of 3 corners each make 36 vertices.
    EXPECT_EQ(f.positions.size(), 36u) << "flat normals give every corner its own vertex";
    // The sign of z follows the winding of the triangles, so either facing is accepted.
    for (const glm::vec3& n : f.normals) EXPECT_NEAR(std::abs(n.z), 1.0f, 1e-5f) << "the grid lies in the z = 0 plane";

    LoadOptions smooth;
    smooth.missingNormals = LoadOptions::MissingNormals::Smooth;
    const ModelData sm = loadOk("SimpleSparseAccessor/SimpleSparseAccessor.gltf", smooth);
    const PrimitiveData& s = sm.meshes.at(0)->primitives.at(0);
    EXPECT_EQ(s.positions.size(), 14u) << "smooth normals keep the shared vertices";
    for (const glm::vec3& n : s.normals) EXPECT_NEAR(glm::length(n), 1.0f, 1e-5f);
}

TEST(GltfLoader, TexturesAreDecodedToRgba8AndSharedByIndex) {
    PV_REQUIRE_TESTDATA();
    const ModelData m = loadOk("BoxTextured.glb");
    ASSERT_EQ(m.materials.size(), 1u);
    const MaterialData& mat = m.materials[0];
    ASSERT_GE(mat.baseColorTexture, 0);
    // A material refers to a texture and the texture to an image, each by index. The at() calls
    // turn a bad index into a reported exception instead of a read outside the list.
    const TextureData& tex = m.textures.at(static_cast<std::size_t>(mat.baseColorTexture));
    const ImageData& image = *m.images.at(static_cast<std::size_t>(tex.image));
    EXPECT_GT(image.width, 0);
    // Four bytes per pixel with no padding between rows, whatever channels the source image had.
    EXPECT_EQ(image.rgba.size(), static_cast<std::size_t>(image.width * image.height * 4));
    EXPECT_FALSE(m.meshes[0]->primitives[0].uv0.empty());

    const ModelData copy = m;
    EXPECT_EQ(copy.images[0].get(), m.images[0].get());
}

TEST(GltfLoader, RequiredExtensionItLacksIsAClearErrorAndALogLine) {
    PV_REQUIRE_TESTDATA();
    engine::Log::setEcho(false);
    // The log's history is shared by the whole process. Clearing it first means that the line
    // found at the end comes from this load and not from an earlier test.
    engine::Log::clearHistory();
    const auto glb = TestBundles::editJson(TestBundles::read(TestBundles::path("Box.glb")), [](nlohmann::json& doc) {
        // Braces around a single string make a JSON array with one entry. Nothing else in the
        // bundle changes, and Box.glb loads as it stands, so the required entry alone must stop
        // it.
        doc["extensionsUsed"] = {"KHR_texture_basisu"};
        doc["extensionsRequired"] = {"KHR_texture_basisu"};
    });
    const ModelLoadResult r = GltfLoader::loadFromMemory(glb);
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.error.find("KHR_texture_basisu"), std::string::npos) << r.error;
    EXPECT_TRUE(engine::Log::contains("[GltfLoader] Cannot load model bundle"));
}

TEST(GltfLoader, BundleFromMemoryNeverReadsFilesItNames) {
    PV_REQUIRE_TESTDATA();
    // A bundle that names an external buffer next to the test models: refused, not read.
    const auto text = TestBundles::read(TestBundles::path("SimpleSparseAccessor/SimpleSparseAccessor.gltf"));
    const ModelLoadResult r = GltfLoader::loadFromMemory(text);
    EXPECT_FALSE(r.ok());
    // And a file may not reach outside its own folder.
    const auto dir = std::filesystem::temp_directory_path() / "pv_gltf_escape";
    // The bundle goes into the inner folder and its buffer one level above, where the "../" path
    // really leads. The file exists, so a failed load comes from the folder rule and not from a
    // missing file.
    std::filesystem::create_directories(dir / "inner");
    auto doc = nlohmann::json::parse(text.begin(), text.end());
    doc["buffers"][0]["uri"] = "../" + TestBundles::path("SimpleSparseAccessor/SimpleSparseAccessor.bin").filename().string();
    // Overwriting lets the test run again if an earlier run stopped before its clean-up and left
    // the folder behind.
    std::filesystem::copy_file(TestBundles::path("SimpleSparseAccessor/SimpleSparseAccessor.bin"), dir / "SimpleSparseAccessor.bin",
                               std::filesystem::copy_options::overwrite_existing);
    {
        // The unnamed stream closes at the end of the statement, so the text is on disk before the
        // loader opens the file.
        std::ofstream(dir / "inner" / "escape.gltf") << doc.dump();
    }
    const ModelLoadResult escaped = GltfLoader::loadFromFile(dir / "inner" / "escape.gltf");
    // An EXPECT rather than an ASSERT, so the folder is removed even when the check fails.
    EXPECT_FALSE(escaped.ok());
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// KHR_mesh_quantization: integer positions, normalised byte normals, byte indices.
TEST(GltfLoader, QuantisedAttributesAreReadAsFloats) {
    std::vector<std::uint8_t> bin;
    // Appends one block, pads the buffer with zeros to a multiple of 4 and returns where the block
    // began. The positions start at 0 and take 24 bytes, the normals start at 24 and take 12, and
    // the indices start at 36; their 3 bytes are padded so that the buffer ends at 40.
    auto put = [&](const void* data, std::size_t size) {
        const std::size_t at = bin.size();
        bin.insert(bin.end(), static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
        bin.resize((bin.size() + 3) & ~std::size_t{3}, 0);
        return at;
    };
    // Every fourth value is padding: a position uses 6 of its 8 bytes, and the byteStride of the
    // view skips the rest. The normals below do the same with 3 of 4 bytes.
    const std::uint16_t positions[] = {0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0};  // 8-byte aligned elements
    const std::int8_t normals[] = {0, 0, 127, 0, 127, 0, 0, 0, 0, -128, 0, 0};
    const std::uint8_t indices[] = {0, 1, 2};
    const std::size_t p = put(positions, sizeof positions);
    const std::size_t n = put(normals, sizeof normals);
    const std::size_t i = put(indices, sizeof indices);
    // In these nested braces a list made up only of pairs that begin with a string becomes an
    // object, and any other list an array. One more pair of braces around an object makes an array
    // holding it, which is why scenes, nodes and meshes open with so many.
    const nlohmann::json doc = {
        {"asset", {{"version", "2.0"}}},
        {"extensionsUsed", {"KHR_mesh_quantization"}},
        {"extensionsRequired", {"KHR_mesh_quantization"}},
        {"scenes", {{{"nodes", {0}}}}},
        {"nodes", {{{"mesh", 0}, {"scale", {0.5, 0.5, 0.5}}}}},
        {"meshes", {{{"primitives", {{{"attributes", {{"POSITION", 0}, {"NORMAL", 1}}}, {"indices", 2}}}}}}},
        {"buffers", {{{"byteLength", bin.size()}}}},
        {"bufferViews", {{{"buffer", 0}, {"byteOffset", p}, {"byteLength", sizeof positions}, {"byteStride", 8}},
                         {{"buffer", 0}, {"byteOffset", n}, {"byteLength", sizeof normals}, {"byteStride", 4}},
                         {{"buffer", 0}, {"byteOffset", i}, {"byteLength", sizeof indices}}}},
        {"accessors", {{{"bufferView", 0}, {"componentType", 5123}, {"count", 3}, {"type", "VEC3"}},
                       {{"bufferView", 1}, {"componentType", 5120}, {"normalized", true}, {"count", 3}, {"type", "VEC3"}},
                       {{"bufferView", 2}, {"componentType", 5121}, {"count", 3}, {"type", "SCALAR"}}}},
    };
    const ModelLoadResult r = GltfLoader::loadFromMemory(engine::assets::GlbContainer::join(doc.dump(), bin));
    ASSERT_TRUE(r.ok()) << r.error;
    const PrimitiveData& prim = r.model->meshes.at(0)->primitives.at(0);
    ASSERT_EQ(prim.positions.size(), 3u);
    // The position accessor is not marked normalized, so the integer 2 reads as 2.0 and not as a
    // fraction of 65535.
    EXPECT_EQ(prim.positions[1], glm::vec3(2.0f, 0.0f, 0.0f));
    EXPECT_EQ(prim.positions[2], glm::vec3(0.0f, 2.0f, 0.0f));
    EXPECT_EQ(prim.normals[0], glm::vec3(0.0f, 0.0f, 1.0f));
    // The normals are marked normalized: each byte is divided by 127, so 127 gives exactly 1. For
    // the next normal, -128 / 127 is about -1.008, which has to be clamped.
    EXPECT_EQ(prim.normals[1], glm::vec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(prim.normals[2], glm::vec3(0.0f, -1.0f, 0.0f)) << "-128 clamps to -1";
    EXPECT_EQ(r.model->worldBounds().max, glm::vec3(1.0f, 1.0f, 0.0f)) << "the node's scale undoes the quantisation";
}

}  // namespace

namespace {

// A file is mapped and the pages read are handed back as the loader goes: an accessor read a
// second time (two meshes on the same accessors) must come back from the file the same, and a
// bundle in memory, which belongs to the caller, must be left as it was.
TEST(GltfLoader, AccessorsReadTwiceFromAFileAreTheSameAndMemoryIsLeftAlone) {
    PV_REQUIRE_TESTDATA();
    const auto box = TestBundles::editJson(TestBundles::read(TestBundles::path("Box.glb")), [](nlohmann::json& d) {
        d["meshes"].push_back(d["meshes"][0]);
        d["nodes"].push_back({{"mesh", 1}});
        // Runs after the new node is added, so size() - 1 is that node's index. Without this entry
        // the second mesh would not be part of the scene.
        d["scenes"][0]["nodes"].push_back(d["nodes"].size() - 1);
    });
    const auto file = std::filesystem::temp_directory_path() / "pv_gltf_twice.glb";
    // Binary mode keeps the bytes as they are, and the unnamed stream is closed before the loader
    // opens the file.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(box.data()), static_cast<std::streamsize>(box.size()));
    const ModelLoadResult fromFile = GltfLoader::loadFromFile(file);
    // Taken before the in-memory load, so that a write into the caller's buffer would show up as a
    // difference.
    const auto copy = box;
    const ModelLoadResult fromMemory = GltfLoader::loadFromMemory(box);
    // Removed before the first ASSERT, which could leave the test early and the file behind.
    std::filesystem::remove(file);
    ASSERT_TRUE(fromFile.ok()) << fromFile.error;
    ASSERT_TRUE(fromMemory.ok()) << fromMemory.error;
    EXPECT_EQ(box, copy) << "the caller's bytes are untouched";
    ASSERT_EQ(fromFile.model->meshes.size(), 2u);
    for (const auto* model : {&*fromFile.model, &*fromMemory.model}) {
        const auto& a = model->meshes[0]->primitives.at(0);
        const auto& b = model->meshes[1]->primitives.at(0);
        EXPECT_EQ(a.positions, b.positions);
        EXPECT_EQ(a.indices, b.indices);
        EXPECT_EQ(a.indices.size(), 36u);
    }
    // The loop compares meshes only within one model. This ties the file's second mesh to the
    // first one loaded from memory, so two equally wrong reads from the file would not pass.
    EXPECT_EQ(fromFile.model->meshes[1]->primitives[0].positions, fromMemory.model->meshes[0]->primitives[0].positions);
}

}  // namespace
