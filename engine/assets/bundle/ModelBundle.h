#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace engine {

class GameObject;

// A loaded model bundle (a glTF 2.0 binary): its main object is one detached object holding the
// bundle scene's root nodes in order, so its first child is the machine model. Node names become
// object names and node placements are kept; each mesh becomes one shared mesh with one material
// per primitive, drawn by a MeshRenderer. Placing the main object copies nodes only: every copy
// shares the meshes, materials and textures. glTF's right-handed space is mirrored into the
// engine's left-handed one along X; each triangle's corner order is reversed with it, so every
// face keeps facing out (nodes that mirror again, by a negative scale, are turned by the renderer).
class ModelBundle {
public:
    // Loads straight from memory; none with a clear error text when the bytes are not a usable
    // bundle (never a half-built model).
    static std::unique_ptr<ModelBundle> loadFromMemory(std::span<const std::uint8_t> bytes, std::string& error);

    // The main object, named after the bundle's scene (or "Bundle"); never running until copied.
    const GameObject& mainObject() const { return *main_; }

    // Releases the bundle; objects placed from it keep the data they share.
    void unload() { main_.reset(); }
    bool loaded() const { return main_ != nullptr; }

private:
    std::shared_ptr<GameObject> main_;
};

}  // namespace engine
