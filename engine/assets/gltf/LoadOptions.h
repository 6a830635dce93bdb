#pragma once

namespace engine::assets {

// How the loader fills gaps in a file.
struct LoadOptions {
    // Normals for primitives that have none: flat (what glTF asks for; faces get their own
    // vertices) or smooth (area-weighted over shared vertices, keeps the index buffer).
    enum class MissingNormals { Flat, Smooth };
    MissingNormals missingNormals = MissingNormals::Flat;
    // Scene to load; -1: the file's default scene ("scene"), else its first scene.
    int scene = -1;
};

}  // namespace engine::assets
