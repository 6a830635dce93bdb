#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "tools/modelgen/MeshGeometry.h"

namespace tools {

// Collects materials, meshes and a node tree and writes them as one .glb (tinygltf's writer).
// The output depends only on what was added, so the same calls give the same bytes.
class GlbBuilder {
public:
    GlbBuilder();
    ~GlbBuilder();
    GlbBuilder(const GlbBuilder&) = delete;
    GlbBuilder& operator=(const GlbBuilder&) = delete;

    int addMaterial(const std::string& name, const glm::vec4& rgba, float metallic = 0.0f, float roughness = 0.6f);
    int addMesh(const std::string& name, const MeshGeometry& geometry, int material);
    // parent -1 makes a root of the scene (roots keep the order they were added in).
    int addNode(const std::string& name, int parent, const glm::vec3& translation = glm::vec3(0.0f), int mesh = -1,
                const glm::quat& rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f), const glm::vec3& scale = glm::vec3(1.0f));
    std::vector<std::uint8_t> build();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tools
