/*
 * Builds boxes and capped cylinders as indexed triangles and merges geometries into one. Positions
 * and normals stay parallel, one normal per position, and three indices form a triangle,
 * counter-clockwise from outside. Vertices are repeated at hard edges, because a shared vertex
 * could carry only one normal.
 */
#include "tools/modelgen/MeshGeometry.h"

#include <cmath>

namespace tools {

MeshGeometry MeshGeometry::box(const glm::vec3& size, const glm::vec3& center) {
    MeshGeometry g;
    const glm::vec3 h = size * 0.5f;
    for (int axis = 0; axis < 3; ++axis) {
        for (int sign = -1; sign <= 1; sign += 2) {
            const auto base = static_cast<std::uint32_t>(g.positions.size());
            // Taking u and v in cyclic order keeps the three axes right-handed: axis 1 gives u = 2
            // and v = 0.
            const int u = (axis + 1) % 3;
            const int v = (axis + 2) % 3;
            // Bit 0 of corner picks the side along u and bit 1 the side along v, so corners 0, 1,
            // 3, 2 go round the face.
            for (int corner = 0; corner < 4; ++corner) {
                glm::vec3 p(0.0f);
                p[axis] = h[axis] * static_cast<float>(sign);
                p[u] = (corner & 1) ? h[u] : -h[u];
                p[v] = (corner & 2) ? h[v] : -h[v];
                glm::vec3 n(0.0f);
                n[axis] = static_cast<float>(sign);
                g.positions.push_back(center + p);
                g.normals.push_back(n);
            }
            // Counter-clockwise seen from outside: (u, v, axis) is right-handed.
            if (sign > 0) {
                g.indices.insert(g.indices.end(), {base, base + 1, base + 3, base, base + 3, base + 2});
            } else {
                g.indices.insert(g.indices.end(), {base, base + 3, base + 1, base, base + 2, base + 3});
            }
        }
    }
    return g;
}

MeshGeometry MeshGeometry::cylinder(float radius, float length, int segments, Axis axis, const glm::vec3& center, int rings) {
    MeshGeometry g;
    // Fewer than 3 segments enclose no volume, and 0 rings would divide by zero below.
    segments = segments < 3 ? 3 : segments;
    rings = rings < 1 ? 1 : rings;
    // Built along +Z, then the axes are swapped into place (an even permutation keeps winding).
    auto place = [&](const glm::vec3& p) {
        switch (axis) {
            case Axis::X: return glm::vec3(p.z, p.x, p.y);
            case Axis::Y: return glm::vec3(p.y, p.z, p.x);
            default: return p;
        }
    };
    const float pi2 = 6.28318530718f;
    // One more circle than there are rings. These side vertices come first and circle by circle,
    // an order that partShape in ModelGenerator.cpp relies on.
    for (int r = 0; r <= rings; ++r) {
        const float z = -length * 0.5f + length * static_cast<float>(r) / static_cast<float>(rings);
        for (int s = 0; s < segments; ++s) {
            const float a = pi2 * static_cast<float>(s) / static_cast<float>(segments);
            const glm::vec3 n(std::cos(a), std::sin(a), 0.0f);
            g.positions.push_back(center + place(glm::vec3(n.x * radius, n.y * radius, z)));
            g.normals.push_back(place(n));
        }
    }
    const auto seg = static_cast<std::uint32_t>(segments);
    for (std::uint32_t r = 0; r < static_cast<std::uint32_t>(rings); ++r) {
        for (std::uint32_t s = 0; s < seg; ++s) {
            const std::uint32_t a = r * seg + s;
            // The modulo closes the tube: with 24 segments, the last vertex of a circle, 23, is
            // joined to vertex 0 again.
            const std::uint32_t b = r * seg + (s + 1) % seg;
            const std::uint32_t c = a + seg;
            const std::uint32_t d = b + seg;
            g.indices.insert(g.indices.end(), {a, b, d, a, d, c});
        }
    }
    // The caps get their own vertices, since their normals point along the axis and those of the
    // side point outward. With 24 segments and one ring that makes 48 + 2 * 25 = 98 vertices.
    for (int cap = 0; cap < 2; ++cap) {
        const float z = cap == 0 ? -length * 0.5f : length * 0.5f;
        const glm::vec3 n(0.0f, 0.0f, cap == 0 ? -1.0f : 1.0f);
        const auto centre = static_cast<std::uint32_t>(g.positions.size());
        g.positions.push_back(center + place(glm::vec3(0.0f, 0.0f, z)));
        g.normals.push_back(place(n));
        for (int s = 0; s < segments; ++s) {
            const float a = pi2 * static_cast<float>(s) / static_cast<float>(segments);
            g.positions.push_back(center + place(glm::vec3(std::cos(a) * radius, std::sin(a) * radius, z)));
            g.normals.push_back(place(n));
        }
        for (std::uint32_t s = 0; s < seg; ++s) {
            const std::uint32_t a = centre + 1 + s;
            const std::uint32_t b = centre + 1 + (s + 1) % seg;
            if (cap == 0) {
                // The order is reversed here because this cap is seen from the other end.
                g.indices.insert(g.indices.end(), {centre, b, a});
            } else {
                g.indices.insert(g.indices.end(), {centre, a, b});
            }
        }
    }
    return g;
}

void MeshGeometry::append(const MeshGeometry& other, const glm::mat4& transform) {
    // Taken before anything is added, so that the new indices can be shifted past the existing
    // vertices. Pass a different object as other: the loops read its lists while these grow.
    const auto base = static_cast<std::uint32_t>(positions.size());
    // The inverse transpose keeps normals perpendicular under uneven scaling, so the transform
    // must be invertible. The index order is copied as it is, which suits transforms that do not
    // mirror.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(transform)));
    for (std::size_t i = 0; i < other.positions.size(); ++i) {
        positions.push_back(glm::vec3(transform * glm::vec4(other.positions[i], 1.0f)));
        normals.push_back(glm::normalize(normalMatrix * other.normals[i]));
    }
    for (std::uint32_t i : other.indices) indices.push_back(base + i);
}

}  // namespace tools
