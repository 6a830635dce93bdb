/*
 * Checks the model generator twice, through its function and through its command-line program, by
 * loading what each produces with GltfLoader.
 */
#include <unistd.h>

#include <cstdlib>
#include <set>

#include <gtest/gtest.h>

#include "TestBundles.h"
#include "engine/assets/gltf/GltfLoader.h"
#include "tools/modelgen/ModelGenerator.h"

using namespace engine::assets;

namespace {

TEST(Modelgen, PartsInGroupsOfGroupsWithAboutTheAskedTriangles) {
    const auto bytes = tools::ModelGenerator::generate({.parts = 250, .triangles = 40000});
    EXPECT_EQ(bytes, tools::ModelGenerator::generate({.parts = 250, .triangles = 40000})) << "deterministic";
    const ModelLoadResult r = GltfLoader::loadFromMemory(bytes);
    ASSERT_TRUE(r.ok()) << r.error;
    const ModelData& m = *r.model;
    EXPECT_EQ(m.nodes[static_cast<std::size_t>(m.roots[0])].name, "Generated");
    int parts = 0;
    std::set<std::string> names;
    for (const NodeData& n : m.nodes) {
        names.insert(n.name);
        if (n.mesh < 0) continue;
        ++parts;
        // Three steps up from a part must reach the root, so every part sits at the same depth.
        EXPECT_EQ(m.nodes[static_cast<std::size_t>(m.nodes[static_cast<std::size_t>(n.parent)].parent)].parent, m.roots[0])
            << "part under assembly under module under root";
    }
    EXPECT_EQ(parts, 250);
    EXPECT_EQ(m.meshes.size(), 250u) << "every part has its own mesh";
    EXPECT_EQ(names.size(), m.nodes.size());
    // The triangle total is only a target: anything from 36000 to 44000 passes.
    EXPECT_NEAR(static_cast<double>(m.triangleCount()), 40000.0, 40000.0 * 0.1);
    EXPECT_NE(m.meshes[0]->bounds.max, m.meshes[1]->bounds.max) << "distinct geometry";
}

TEST(Modelgen, ProgramWritesTheFile) {
    // The process id keeps test runs at the same time from writing to the same file.
    const auto out = std::filesystem::temp_directory_path() / ("pv_modelgen_" + std::to_string(::getpid()) + ".glb");
    // The quotes keep paths with spaces as single arguments for the shell.
    const std::string command = std::string("\"") + PV_MODELGEN + "\" \"" + out.string() + "\" --parts 30 --triangles 3000 > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const ModelLoadResult r = GltfLoader::loadFromFile(out);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.model->meshes.size(), 30u);
    std::filesystem::remove(out);
    // A count that is not a number must end the program with a nonzero status, so scripts can
    // notice it.
    EXPECT_NE(std::system((std::string("\"") + PV_MODELGEN + "\" x.glb --parts many > /dev/null 2>&1").c_str()), 0);
}

}  // namespace
