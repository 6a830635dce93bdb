#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/assets/gltf/GltfDocument.h"

namespace engine::assets {

class LoadBudget;

// Reads glTF accessors into plain arrays, checking every offset, stride and count against the
// bytes really present (files from outside are not trusted), applying sparse substitution and
// normalised or quantised integer formats. A bad accessor throws GltfError. Every array read
// is booked with `budget` (when given) before it is allocated: an accessor without a buffer
// view costs nothing in the file but its full size here.
class AccessorReader {
public:
    explicit AccessorReader(const GltfDocument& model, LoadBudget* budget = nullptr) : model_(model), budget_(budget) {}

    // Floats, `components` per element (the accessor's type must have exactly that many).
    void readFloats(int accessor, int components, std::vector<float>& out) const;
    // The same straight into vectors, without an intermediate copy.
    void readVec2(int accessor, std::vector<glm::vec2>& out) const;
    void readVec3(int accessor, std::vector<glm::vec3>& out) const;
    // Unsigned integer scalars (indices).
    void readIndices(int accessor, std::vector<std::uint32_t>& out) const;
    // Number of elements, or -1 when the accessor index is out of range.
    long long count(int accessor) const;

private:
    // T: the scalar type written; V: the element type of the output vector (T or a glm vector).
    template <typename T, typename V>
    void read(int accessor, int components, bool indices, std::vector<V>& out) const;

    const GltfDocument& model_;
    LoadBudget* budget_;
};

}  // namespace engine::assets
