#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>
#include <span>
#include <string>

namespace engine {

class GameObject;
class BundleBuilder;
struct PreparedModel;
namespace assets {
struct ModelLoadResult;
}

// A loaded model bundle (a glTF 2.0 binary): its main object is one detached object whose first
// (and only) child is the machine model, holding the whole scene of the file. Top-level nodes
// with no mesh anywhere below them (cameras, lights, empty helpers) are left out; when one
// top-level object remains it is the model, so a tap selects among its children; when several
// remain, one model root named after the file's scene (else the given model name) holds them.
// The model root itself is untransformed: a single root's own placement is carried into its
// children (or, when it draws a mesh itself, kept under an untransformed holder), so the
// viewer's placement at the origin with no rotation shows the model as the file means it. Node names become
// object names and node placements are kept; each mesh becomes one shared mesh with one material
// per primitive, drawn by a MeshRenderer. Placing the main object copies nodes only: every copy
// shares the meshes, materials and textures. glTF's right-handed space is mirrored into the
// engine's left-handed one along Z (the model's front faces a camera looking along +Z); each triangle's corner order is reversed with it, so every
// face keeps facing out (nodes that mirror again, by a negative scale, are turned by the renderer).
class ModelBundle {
public:
    // Deepest nesting of parts a bundle may have. Real machines nest a few dozen levels; the
    // limit keeps every walk over the parts (drawing, picking, the UI) far from the end of the
    // thread's stack, under the sanitizers too.
    static constexpr int kMaxDepth = 1000;

    struct LoadError {
        bool nothingToShow = false;  // the file was read but holds no mesh at all
        bool tooDeep = false;        // parts nested deeper than kMaxDepth
        bool tooLarge = false;       // would need more memory than the loader's budget allows
        std::string text;            // what went wrong, for the log
    };

    // Loads straight from memory; none with the error filled in when the bytes are not a usable
    // bundle (never a half-built model). `modelName` names a model root made for several
    // top-level objects when the file's scene has no name (the machine's name, say).
    static std::unique_ptr<ModelBundle> loadFromMemory(std::span<const std::uint8_t> bytes, LoadError& error,
                                                       const std::string& modelName = "");
    // A .glb or .gltf file (a .gltf may use files beside it); the model root is named after the
    // file when its scene has no name.
    static std::unique_ptr<ModelBundle> loadFromFile(const std::filesystem::path& file, LoadError& error);

    // The same load in two halves, for a large model that must not hold up the frames:
    // prepare() reads and checks the bytes and makes the meshes and materials, touching no scene
    // object, so it may run on any thread (`progress` hears 0..1 from that thread); a
    // BundleBuilder then makes the objects on the main thread, a slice per frame if need be.
    using Progress = std::function<void(float)>;
    static std::unique_ptr<PreparedModel> prepare(std::span<const std::uint8_t> bytes, LoadError& error,
                                                  const std::string& modelName = "", const Progress& progress = {});

    // The main object, named after the bundle's scene (or "Bundle"); never running until copied.
    const GameObject& mainObject() const { return *main_; }

    // Puts the main object itself into the running scene as a root, instead of a copy of it (a
    // model of many thousands of parts is not made twice); the bundle is unloaded by it.
    GameObject& placeInScene();

    // Releases the bundle; objects placed from it keep the data they share.
    void unload() { main_.reset(); }
    bool loaded() const { return main_ != nullptr; }

    // Holds a main object made by a BundleBuilder (detached, never running).
    explicit ModelBundle(std::shared_ptr<GameObject> main) : main_(std::move(main)) {}

private:
    static std::unique_ptr<PreparedModel> prepareModel(assets::ModelLoadResult result, LoadError& error,
                                                       const std::string& modelName, const Progress& progress);
    static std::unique_ptr<ModelBundle> build(std::unique_ptr<PreparedModel> prepared);

    std::shared_ptr<GameObject> main_;
};

}  // namespace engine
