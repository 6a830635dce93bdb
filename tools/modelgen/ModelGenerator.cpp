/*
 * Generates a synthetic model with a chosen number of parts and roughly a chosen number of
 * triangles, for which the same settings give the same geometry. The triangle budget is first
 * turned into one grid size shared by the parts, then nested loops fill modules with assemblies
 * and assemblies with parts. One running part counter ends the loops and also seeds the shape,
 * paint and name of a part.
 */
#include "tools/modelgen/ModelGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "tools/modelgen/GlbBuilder.h"

namespace tools {

namespace {

// A small integer hash: the same part number always gets the same shape.
std::uint32_t hash(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// Keeps 24 bits, which a float holds exactly, so the result lies from 0 to 1 with both ends
// included.
float unit(std::uint32_t seed) { return static_cast<float>(hash(seed) & 0xFFFFFF) / static_cast<float>(0xFFFFFF); }

// The format must contain exactly one int conversion.
std::string numbered(const char* format, int value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A tube with `segments` around and `rings` along whose radius bulges per ring, so that no two
// parts share geometry. Side 2*s*r triangles plus caps 2*s.
MeshGeometry partShape(int part, int segments, int rings) {
    // Part 0 uses seeds 1 to 3, part 1 seeds 4 to 6, so neighbours share none.
    const auto p = static_cast<std::uint32_t>(part);
    const float radius = 0.03f + 0.05f * unit(p * 3 + 1);
    const float length = 0.10f + 0.25f * unit(p * 3 + 2);
    const float bulge = 0.35f * unit(p * 3 + 3);
    MeshGeometry g = MeshGeometry::cylinder(radius, length, segments, MeshGeometry::Axis::Y, glm::vec3(0.0f), rings);
    // Covers the side vertices, which cylinder() puts first. The sine is about 0 at both ends, so
    // the end circles still meet the untouched caps; with a single ring there is no circle between
    // them and nothing bulges.
    const std::size_t side = static_cast<std::size_t>((rings + 1) * segments);
    for (std::size_t i = 0; i < side; ++i) {
        const float t = static_cast<float>(i / static_cast<std::size_t>(segments)) / static_cast<float>(rings);
        const float k = 1.0f + bulge * std::sin(3.14159265f * t);
        g.positions[i].x *= k;
        g.positions[i].z *= k;
    }
    return g;
}

}  // namespace

std::vector<std::uint8_t> ModelGenerator::generate(const Settings& s) {
    const int parts = std::max(1, s.parts);
    const int perAssembly = std::max(1, s.partsPerAssembly);
    const int perModule = std::max(1, s.assembliesPerModule);
    const long long perPart = std::max(12LL, s.triangles / parts);
    // 2*s*(r+1) triangles per part: pick a near-square grid that lands close to perPart.
    const int segments = std::max(3, static_cast<int>(std::lround(std::sqrt(static_cast<double>(perPart) / 2.0))));
    const int rings = std::max(1, static_cast<int>(std::lround(static_cast<double>(perPart) / (2.0 * segments))) - 1);

    GlbBuilder builder;
    const glm::vec4 palette[] = {{0.80f, 0.10f, 0.10f, 1}, {0.15f, 0.35f, 0.75f, 1}, {0.85f, 0.70f, 0.10f, 1},
                                 {0.30f, 0.60f, 0.30f, 1}, {0.55f, 0.55f, 0.58f, 1}, {0.20f, 0.20f, 0.22f, 1}};
    int materials[6];
    for (int i = 0; i < 6; ++i) materials[i] = builder.addMaterial(numbered("Paint %d", i + 1), palette[i], i == 4 ? 0.8f : 0.1f);

    const int root = builder.addNode("Generated", -1);
    // Rounds up, so a last, partly filled assembly counts: 10 parts at 4 each give 3.
    const int assemblies = (parts + perAssembly - 1) / perAssembly;
    const int modules = (assemblies + perModule - 1) / perModule;
    const int side = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(modules)))));
    int part = 0;
    for (int m = 0; m < modules && part < parts; ++m) {
        // Modules fill a square grid row by row: with side 3, module 4 lands in column 1, row 1.
        const glm::vec3 modulePlace(static_cast<float>(m % side) * 1.6f, 0.0f, static_cast<float>(m / side) * 1.6f);
        const int module = builder.addNode(numbered("GM-%02d Module", m + 1), root, modulePlace);
        for (int a = 0; a < perModule && part < parts; ++a) {
            const int assemblyNumber = m * perModule + a;
            const glm::vec3 assemblyPlace(static_cast<float>(a % 4) * 0.4f, 0.0f, static_cast<float>(a / 4) * 0.4f);
            const int assembly = builder.addNode(numbered("GA-%04d Assembly", assemblyNumber + 1), module, assemblyPlace);
            // The part number runs on across assemblies and modules, while k restarts and sets the
            // place within the assembly.
            for (int k = 0; k < perAssembly && part < parts; ++k, ++part) {
                const int mesh = builder.addMesh(numbered("GP-%06d", part + 1), partShape(part, segments, rings),
                                                 materials[hash(static_cast<std::uint32_t>(part)) % 6]);
                const glm::vec3 place(static_cast<float>(k % 3) * 0.12f, 0.2f + static_cast<float>(k / 3) * 0.3f,
                                      static_cast<float>(k % 2) * 0.12f);
                builder.addNode(numbered("GP-%06d Part", part + 1), assembly, place, mesh);
            }
        }
    }
    return builder.build();
}

}  // namespace tools
