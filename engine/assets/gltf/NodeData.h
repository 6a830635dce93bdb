#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine::assets {

// One object of the model tree. Indices refer to ModelData::nodes / ::meshes.
struct NodeData {
    // Never empty: the file's node name, else the mesh's name, else "Node <glTF index>";
    // made unique where it was not the file's own node name (see GltfLoader.h).
    std::string name;
    std::string sourceName;        // the node's own name in the file, may be empty
    int sourceIndex = -1;          // index of the node in the file's "nodes"

    // Local transform. `matrix` is exact; translation/rotation/scale reproduce it unless
    // `hasShear` (then a scene graph that stores TRS only is off for this node: use matrix).
    glm::vec3 translation{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // w, x, y, z
    glm::vec3 scale{1.0f};
    glm::mat4 matrix{1.0f};
    bool hasShear = false;

    // Sign of the determinant of the local 3x3 (-1: mirrors), and of the product down from the
    // model's root. A mirrored world transform flips triangle winding: cull the other face.
    int determinantSign = 1;
    int worldDeterminantSign = 1;

    int mesh = -1;                 // index into ModelData::meshes, -1: a group (no mesh)
    int parent = -1;               // index into ModelData::nodes, -1: a root
    std::vector<int> children;     // indices into ModelData::nodes, in file order
};

}  // namespace engine::assets
