/*
 * Builds the built-in shapes and turns raw vertex data into frozen, shared meshes. A shape name
 * from a scene goes through the codec to primitive, which runs a builder on first request and
 * passes its result to create. There the order matters: indices are completed first, because
 * missing normals are summed from them and the default submesh counts them. The positions are
 * padded last, just before the data is moved into its shared, constant home.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include <glm/gtc/constants.hpp>

#include "engine/render/GpuGeometry.h"

namespace engine {
namespace {

// Flips triangles whose winding does not match their intended outward direction.
void addTriangle(MeshData& d, std::uint32_t a, std::uint32_t b, std::uint32_t c, const glm::vec3& outward) {
    glm::vec3 n = glm::cross(d.positions[b] - d.positions[a], d.positions[c] - d.positions[a]);
    if (glm::dot(n, outward) < 0) std::swap(b, c);
    d.indices.insert(d.indices.end(), {a, b, c});
}

MeshData makeCube() {
    MeshData d;
    d.name = "Cube";
    const glm::vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const auto& n : normals) {
        // u must not be parallel to n, or the cross product below would be zero and the face would
        // collapse to a line. The top and bottom faces therefore take the x axis and the others
        // the y axis.
        glm::vec3 u = std::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
        glm::vec3 v = glm::cross(n, u);
        // Each face gets four corners of its own, so edges stay hard: 24 vertices and 36 indices
        // in all.
        auto base = static_cast<std::uint32_t>(d.positions.size());
        const glm::vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners) {
            d.positions.push_back(0.5f * (n + c.x * u + c.y * v));
            d.normals.push_back(n);
            d.uvs.push_back(c * 0.5f + 0.5f);
        }
        addTriangle(d, base, base + 1, base + 2, n);
        addTriangle(d, base, base + 2, base + 3, n);
    }
    return d;
}

MeshData makeQuad() {
    MeshData d;
    d.name = "Quad";
    const glm::vec3 n(0, 0, -1);
    d.positions = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    d.normals.assign(4, n);
    d.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The corners are listed anticlockwise as seen from -Z, so both triangles get flipped: for 0,
    // 1, 2 the cross product is (0, 0, 1), its dot product with n is -1, and 0, 2, 1 is stored.
    addTriangle(d, 0, 1, 2, n);
    addTriangle(d, 0, 2, 3, n);
    return d;
}

MeshData makeSphere() {
    MeshData d;
    d.name = "Sphere";
    const int rings = 16, segments = 32;
    for (int r = 0; r <= rings; ++r) {
        float phi = glm::pi<float>() * static_cast<float>(r) / rings;
        // The loop includes s == segments, which repeats the first column's position with u = 1
        // instead of 0. Without this seam column the last strip would run the texture backwards
        // from 31/32 to 0.
        for (int s = 0; s <= segments; ++s) {
            float theta = glm::two_pi<float>() * static_cast<float>(s) / segments;
            glm::vec3 n(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
            d.positions.push_back(n * 0.5f);
            d.normals.push_back(n);
            d.uvs.emplace_back(static_cast<float>(s) / segments, 1.0f - static_cast<float>(r) / rings);
        }
    }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            auto a = static_cast<std::uint32_t>(r * (segments + 1) + s);
            auto b = a + segments + 1;
            glm::vec3 mid = glm::normalize(d.normals[a] + d.normals[b + 1]);
            // At the top pole a and a + 1 coincide, and in the last ring b and b + 1 do, so the
            // triangle using both is left out. That leaves 960 triangles.
            if (r != 0) addTriangle(d, a, b, a + 1, mid);
            if (r != rings - 1) addTriangle(d, a + 1, b, b + 1, mid);
        }
    return d;
}

}  // namespace

Mesh Mesh::create(MeshData d) {
    // One or two positions left over after the last full triple get no triangle.
    if (d.indices.empty())  // a plain triangle list
        for (std::uint32_t i = 0; i + 2 < d.positions.size(); i += 3) d.indices.insert(d.indices.end(), {i, i + 1, i + 2});
    const std::size_t n = d.positions.size();
    MeshData::Packed& packed = d.packed;
    packed = {};
    // A normal list of the wrong length is treated like a missing one and recomputed.
    if (d.normals.size() != n) {
        d.normals.assign(n, glm::vec3(0.0f));
        for (std::size_t i = 0; i + 2 < d.indices.size(); i += 3) {
            auto a = d.indices[i], b = d.indices[i + 1], c = d.indices[i + 2];
            if (a >= n || b >= n || c >= n) continue;
            // The cross product is left unnormalised: its length is twice the triangle's area, so
            // larger faces weigh more in a shared vertex's normal.
            glm::vec3 face = glm::cross(d.positions[b] - d.positions[a], d.positions[c] - d.positions[a]);
            d.normals[a] += face;
            d.normals[b] += face;
            d.normals[c] += face;
        }
        // A vertex with no face, or whose faces cancel out, gets straight up, as normalising a
        // zero vector would divide by zero.
        for (auto& normal : d.normals) normal = glm::length(normal) > 0 ? glm::normalize(normal) : glm::vec3(0, 1, 0);
    }
    packed.normals.reserve(n);
    for (const auto& normal : d.normals) packed.normals.push_back(GpuGeometry::packNormal(normal));
    // Uvs that are all zero read the same from the program's constant input.
    if (d.uvs.size() == n && std::any_of(d.uvs.begin(), d.uvs.end(), [](const glm::vec2& uv) { return uv != glm::vec2(0.0f); }))
        packed.uvs.assign(d.uvs.begin(), d.uvs.end());
    if (d.colors.size() == n) {
        packed.colors.reserve(n);
        for (const auto& c : d.colors) packed.colors.push_back(GpuGeometry::packColor(c));
    }
    if (d.tangents.size() == n) {
        packed.tangents.reserve(n);
        for (const auto& t : d.tangents) packed.tangents.push_back(GpuGeometry::packTangent(t));
    }
    d.normals = {};
    d.uvs = {};
    d.colors = {};
    d.tangents = {};
    if (d.submeshes.empty()) d.submeshes.push_back({0, static_cast<std::uint32_t>(d.indices.size())});
    d.bounds = Bounds{};
    for (const auto& p : d.positions) d.bounds.encapsulate(p);
    // Exactly one spare vertex past the end (zeros), for the ray casts that read these positions.
    if (d.positions.capacity() != n + 1) {
        std::vector<glm::vec3> exact;
        exact.reserve(n + 1);
        exact.assign(d.positions.begin(), d.positions.end());
        d.positions = std::move(exact);
    }
    // Writes zeros into the spare slot, then takes the size back to n while the capacity stays. A
    // 16-byte read of the last 12-byte vertex thus ends inside the allocation.
    d.positions.emplace_back(0.0f);
    d.positions.pop_back();
    d.indices.shrink_to_fit();
    d.submeshes.shrink_to_fit();
    // Moving hands over the position buffer with its spare slot; a copied vector need not keep
    // that capacity.
    return Mesh(std::make_shared<const MeshData>(std::move(d)));
}

Mesh Mesh::primitive(std::string_view name) {
    static std::map<std::string, Mesh, std::less<>> made;
    if (auto it = made.find(name); it != made.end()) return it->second;
    Mesh m;
    if (name == "Cube") m = create(makeCube());
    else if (name == "Quad") m = create(makeQuad());
    else if (name == "Sphere") m = create(makeSphere());
    else return {};
    // Later requests copy this entry and share its data; unknown names return earlier and are not
    // stored.
    made.emplace(std::string(name), m);
    return m;
}

bool FieldCodec<Mesh>::read(const DataValue& v, SceneLoadContext&, Mesh& out) {
    if (v.isNull()) {
        out = Mesh();
        return true;
    }
    if (!v.isString()) return false;
    Mesh m = Mesh::primitive(v.asString());
    if (!m) return false;
    out = m;
    return true;
}

}  // namespace engine
