#pragma once

#include <cstdint>
#include <vector>

namespace tools {

// Large deterministic test models: `parts` distinct part meshes (capped tubes of varying
// radius, length and bulge) in groups of groups (modules of assemblies of parts), about
// `triangles` triangles in total. Root "Generated"; modules "GM-01 Module", assemblies
// "GA-0102 Assembly", parts "GP-000123 Part" (numbered from 1, unique).
class ModelGenerator {
public:
    struct Settings {
        int parts = 2000;
        long long triangles = 200000;
        int partsPerAssembly = 10;
        int assembliesPerModule = 10;
    };

    static std::vector<std::uint8_t> generate(const Settings& settings);
};

}  // namespace tools
