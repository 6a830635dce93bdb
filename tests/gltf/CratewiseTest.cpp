/*
 * Runs the bundle generator named by PV_CRATEWISE_GEN, loads a file it wrote and checks the model
 * that comes out. The slow work is done once per suite: the set-up runs the generator into a
 * temporary folder, loads the General bundle and keeps a heap copy behind a static pointer. The
 * tests then compare file bytes, part names, tree shapes and geometry. They read the shared model
 * without changing it, so their order does not matter.
 */
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "TestBundles.h"
#include "engine/assets/gltf/GltfLoader.h"

using namespace engine::assets;
using engine::Bounds;

namespace {

namespace fs = std::filesystem;

class CratewiseBundle : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id keeps two test processes running at once out of each other's folder. An
        // id can come round again, so old contents are removed before the generator runs.
        dir_ = fs::temp_directory_path() / ("pv_cratewise_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        const std::string command = std::string("\"") + PV_CRATEWISE_GEN + "\" \"" + dir_.string() + "\" > /dev/null";
        // A failed ASSERT returns from this function alone, with model_ still null; the check in
        // SetUp then keeps the test bodies from dereferencing it.
        ASSERT_EQ(std::system(command.c_str()), 0);
        const ModelLoadResult r = GltfLoader::loadFromFile(dir_ / "General_cratewise.glb");
        ASSERT_TRUE(r.ok()) << r.error;
        // The load result dies with this function, so the model is copied to the heap and lives
        // until TearDownTestSuite deletes it.
        model_ = new ModelData(*r.model);
    }
    static void TearDownTestSuite() {
        delete model_;
        model_ = nullptr;
        fs::remove_all(dir_);
    }
    void SetUp() override { ASSERT_NE(model_, nullptr); }

    // A node without a mesh has a negative mesh index. An empty node passes too, so callers that
    // need a real group also look at its children.
    static bool isGroup(const NodeData& n) { return n.mesh < 0; }
    const NodeData& node(int i) const { return model_->nodes[static_cast<std::size_t>(i)]; }
    const NodeData& root() const { return node(model_->roots.at(0)); }

    static fs::path dir_;
    static ModelData* model_;
};

fs::path CratewiseBundle::dir_;
ModelData* CratewiseBundle::model_ = nullptr;

TEST_F(CratewiseBundle, BothDeviceBundlesAreWrittenAndTheSameEveryRun) {
    const auto general = TestBundles::read(dir_ / "General_cratewise.glb");
    EXPECT_EQ(general, TestBundles::read(dir_ / "iOS_cratewise.glb"));
    // The second output folder lies inside dir_, so the suite's tear-down removes it as well.
    const fs::path again = dir_ / "again";
    const std::string command = std::string("\"") + PV_CRATEWISE_GEN + "\" \"" + again.string() + "\" > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(general, TestBundles::read(again / "General_cratewise.glb"));
    EXPECT_NE(std::system((std::string("\"") + PV_CRATEWISE_GEN + "\" > /dev/null 2>&1").c_str()), 0) << "no folder: usage error";
}

TEST_F(CratewiseBundle, ModelRootComesFirstWithADeepTreeOfPartNumbers) {
    EXPECT_EQ(root().name, "Cratewise");
    EXPECT_EQ(model_->roots.size(), 1u);
    // regex_match has to cover the whole name: "CW-2111 Roller" passes, while "CW-211 Roller"
    // fails for want of a fourth digit.
    const std::regex partNumber("CW-[0-9]{4} [A-Z][A-Za-z0-9 ]+");
    int parts = 0;
    int deepest = 0;
    for (std::size_t i = 0; i < model_->nodes.size(); ++i) {
        const NodeData& n = model_->nodes[i];
        if (static_cast<int>(i) == model_->roots[0]) continue;
        EXPECT_TRUE(std::regex_match(n.name, partNumber)) << n.name;
        EXPECT_EQ(n.name, n.sourceName) << "every part is named in the file";
        ++parts;
        int depth = 0;
        // Counts the steps up to the root, whose parent is negative. A direct child of the root
        // gets depth 1, so a deepest value of 3 means three levels below it.
        for (int p = n.parent; p >= 0; p = node(p).parent) ++depth;
        deepest = std::max(deepest, depth);
    }
    EXPECT_GE(parts, 40);
    EXPECT_GE(deepest, 3) << "at least three levels below the model root";
}

TEST_F(CratewiseBundle, TreeHasTheShapesTheViewerMustHandle) {
    bool groupOfGroups = false;
    bool groupOfLeafMeshes = false;
    bool meshUnderRoot = false;
    bool singleChildGroup = false;
    for (int c : root().children) {
        const NodeData& child = node(c);
        if (!isGroup(child) && child.children.empty()) meshUnderRoot = true;
        for (int g : child.children) groupOfGroups |= isGroup(child) && isGroup(node(g));
    }
    for (const NodeData& n : model_->nodes) {
        if (!isGroup(n) || n.children.empty()) continue;
        singleChildGroup |= n.children.size() == 1;
        const bool allLeaves = std::all_of(n.children.begin(), n.children.end(), [&](int c) {
            return !isGroup(node(c)) && node(c).children.empty();
        });
        // The size check keeps a group with one leaf from counting here; that shape has its own
        // flag.
        groupOfLeafMeshes |= allLeaves && n.children.size() > 1;
    }
    EXPECT_TRUE(groupOfGroups);
    EXPECT_TRUE(groupOfLeafMeshes);
    EXPECT_TRUE(meshUnderRoot);
    EXPECT_TRUE(singleChildGroup);

    // Exactly one part name appears twice, each time in a different group.
    std::map<std::string, std::vector<int>> parentsByName;
    for (const NodeData& n : model_->nodes) parentsByName[n.name].push_back(n.parent);
    std::vector<std::string> repeated;
    for (const auto& [name, parents] : parentsByName) {
        if (parents.size() > 1) {
            repeated.push_back(name);
            // A set drops equal parents, so a smaller set means that two parts of one name sit
            // side by side in the same group.
            EXPECT_EQ(std::set<int>(parents.begin(), parents.end()).size(), parents.size()) << name;
        }
    }
    ASSERT_EQ(repeated.size(), 1u);
    EXPECT_EQ(repeated[0], "CW-9001 Hex Bolt M8");
}

TEST_F(CratewiseBundle, GeometryStandsOnTheFloorWithNormalsAndColours) {
    const Bounds b = model_->worldBounds();
    const glm::vec3 size = b.size();
    EXPECT_GE(std::max(size.x, size.z), 2.0f);
    EXPECT_LE(std::max(size.x, size.z), 4.0f);
    EXPECT_NEAR(b.min.y, 0.0f, 1e-4f) << "stands on y = 0";
    EXPECT_GT(size.y, 1.5f) << "y is up";
    for (const auto& mesh : model_->meshes) {
        for (const auto& p : mesh->primitives) {
            EXPECT_FALSE(p.normalsGenerated) << mesh->name;
            EXPECT_GE(p.material, 0) << mesh->name;
        }
    }
    std::set<std::tuple<float, float, float>> colours;
    // The set keeps equal colours once, so five materials of one colour count as one. Alpha is
    // left out of the comparison.
    for (const auto& m : model_->materials) colours.insert({m.baseColorFactor.r, m.baseColorFactor.g, m.baseColorFactor.b});
    EXPECT_GE(colours.size(), 5u);
    // Rollers share one mesh, as a real bundle would.
    EXPECT_EQ(node(model_->findByName("CW-2111 Roller")).mesh, node(model_->findByName("CW-2122 Roller")).mesh);
}

}  // namespace
