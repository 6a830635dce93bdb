/*
 * Builds a meshopt-compressed cube in memory once per extension name and checks that both names
 * decode to the same geometry.
 */
#include <gtest/gtest.h>

#include "TestBundles.h"
#include "engine/assets/gltf/GltfLoader.h"

using namespace engine::assets;

namespace {

class MeshoptBundles : public ::testing::TestWithParam<const char*> {};

TEST_P(MeshoptBundles, CompressedViewsDecodeToTheCube) {
    const ModelLoadResult r = GltfLoader::loadFromMemory(TestBundles::meshoptCube(GetParam()));
    ASSERT_TRUE(r.ok()) << r.error;
    const ModelData& m = *r.model;
    ASSERT_EQ(m.nodes.size(), 1u);
    EXPECT_EQ(m.nodes[0].name, "CW-0001 Cube");
    const PrimitiveData& p = m.meshes.at(0)->primitives.at(0);
    // Each of the 6 faces has 4 corners of its own, as its normal differs from its neighbours',
    // and 2 triangles: 24 vertices and 12 triangles.
    EXPECT_EQ(p.positions.size(), 24u);
    EXPECT_EQ(p.triangleCount(), 12u);
    EXPECT_FALSE(p.normalsGenerated);
    EXPECT_EQ(p.bounds.min, glm::vec3(-0.5f));
    EXPECT_EQ(p.bounds.max, glm::vec3(0.5f));
    // Every face normal points away from the centre, as encoded.
    for (std::size_t t = 0; t < p.triangleCount(); ++t) {
        // The cube is centred on the origin, so a corner's position itself points outwards and a
        // positive dot product means an outward normal.
        const glm::vec3& n = p.normals[p.indices[t * 3]];
        EXPECT_GT(glm::dot(n, p.positions[p.indices[t * 3]]), 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Extensions, MeshoptBundles, ::testing::Values("EXT_meshopt_compression", "KHR_meshopt_compression"));

}  // namespace
