#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace engine::assets {

// What the loader keeps of a glTF file's JSON: the indices, counts and factors it needs, read
// once by GltfJsonReader and never held as a JSON tree. Kept small per element: a million-part
// model has a million nodes. Buffers point into the bytes given to the loader (the GLB's BIN
// chunk is never copied); only data the file does not hold as raw bytes (data: URIs, files
// beside a .gltf, decoded Draco and meshopt data) is owned here.
// Every index is as the file wrote it (-1: absent) and is checked where it is used.
class GltfDocument {
public:
    // glTF's component types (the GL enums) and element types.
    enum ComponentType : int {
        kByte = 5120,
        kUnsignedByte = 5121,
        kShort = 5122,
        kUnsignedShort = 5123,
        kInt = 5124,  // not glTF's, but read like the rest where writers use it
        kUnsignedInt = 5125,
        kFloat = 5126,
    };
    enum class ElementType : std::uint8_t { Unknown, Scalar, Vec2, Vec3, Vec4, Mat2, Mat3, Mat4 };
    enum PrimitiveMode : int {
        kPoints = 0,
        kLines = 1,
        kLineLoop = 2,
        kLineStrip = 3,
        kTriangles = 4,
        kTriangleStrip = 5,
        kTriangleFan = 6,
    };

    struct Buffer {
        std::uint64_t byteLength = 0;
        std::string uri;
        bool hasUri = false;
        bool meshoptFallback = false;      // placeholder of EXT/KHR_meshopt_compression: no data
        std::vector<std::uint8_t> owned;   // data decoded or read by the loader
        std::span<const std::uint8_t> data;  // the buffer's bytes (into `owned` or the input)
    };

    struct Meshopt {
        std::uint64_t buffer = UINT64_MAX;
        std::uint64_t byteOffset = 0;
        std::uint64_t byteLength = 0;
        std::uint64_t byteStride = 0;
        std::uint64_t count = 0;
        std::string mode;
        std::string filter = "NONE";
    };

    struct BufferView {
        int buffer = -1;
        std::uint64_t byteOffset = 0;
        std::uint64_t byteLength = 0;
        std::uint64_t byteStride = 0;
        int meshopt = -1;  // index into meshopt, -1: a plain view
    };

    struct SparsePart {
        int bufferView = -1;
        std::uint64_t byteOffset = 0;
        int componentType = 0;
    };

    struct Sparse {
        std::int64_t count = 0;
        SparsePart indices;
        SparsePart values;
    };

    struct Accessor {
        int bufferView = -1;
        std::uint64_t byteOffset = 0;
        std::uint64_t count = 0;
        int componentType = 0;
        ElementType type = ElementType::Unknown;
        bool normalized = false;
        int sparse = -1;  // index into sparse, -1: none
    };

    // Attribute name and accessor, in the file's order (a primitive has a handful).
    using Attributes = std::vector<std::pair<std::string, int>>;

    struct Draco {
        int bufferView = -1;
        Attributes attributes;
        bool malformed = false;  // no buffer view or attributes, or not an object
    };

    struct Primitive {
        Attributes attributes;
        int indices = -1;
        int material = -1;
        int mode = kTriangles;
        int draco = -1;  // index into draco, -1: not compressed

        int attribute(std::string_view name) const {
            for (const auto& [key, accessor] : attributes)
                if (key == name) return accessor;
            return -1;
        }
        bool hasAttribute(std::string_view name) const {
            for (const auto& entry : attributes)
                if (entry.first == name) return true;
            return false;
        }
    };

    struct Mesh {
        std::string name;
        std::vector<Primitive> primitives;
    };

    struct Instancing {
        int translation = -1;
        int rotation = -1;
        int scale = -1;
        bool hasAttributes = false;
    };

    struct Node {
        std::string name;
        std::vector<int> children;
        int mesh = -1;
        int skin = -1;
        int camera = -1;
        int matrix = -1;      // index into matrices, -1: none
        int instancing = -1;  // index into instancing, -1: none
        // Numbers the file gave for each part of the transform (0: absent); a count other than
        // 3, 4, 3 and 16 is a malformed transform. Only the first 3 or 4 are kept.
        std::uint8_t translationCount = 0;
        std::uint8_t rotationCount = 0;
        std::uint8_t scaleCount = 0;
        std::uint8_t matrixCount = 0;
        bool light = false;  // KHR_lights_punctual
        std::array<double, 3> translation{};
        std::array<double, 4> rotation{};
        std::array<double, 3> scale{};
    };

    struct Skin {
        int inverseBindMatrices = -1;
        std::vector<int> joints;
    };

    struct Scene {
        std::string name;
        std::vector<int> nodes;
    };

    struct TextureRef {
        int index = -1;
        int texCoord = 0;
        double scale = 1.0;
    };

    struct Material {
        std::string name;
        std::array<double, 4> baseColorFactor{1.0, 1.0, 1.0, 1.0};
        int baseColorFactorCount = 4;
        TextureRef baseColorTexture;
        TextureRef metallicRoughnessTexture;
        TextureRef normalTexture;
        TextureRef emissiveTexture;
        double metallicFactor = 1.0;
        double roughnessFactor = 1.0;
        std::array<double, 3> emissiveFactor{};
        int emissiveFactorCount = 3;
        std::string alphaMode = "OPAQUE";
        double alphaCutoff = 0.5;
        bool doubleSided = false;
        bool unlit = false;
    };

    struct Texture {
        int source = -1;
        int sampler = -1;
    };

    struct Sampler {
        int wrapS = 10497;  // GL_REPEAT
        int wrapT = 10497;
        int minFilter = -1;
        int magFilter = -1;
    };

    struct Image {
        std::string name;
        std::string uri;
        std::string mimeType;
        int bufferView = -1;
    };

    std::vector<std::string> extensionsUsed;
    std::vector<std::string> extensionsRequired;
    int defaultScene = -1;
    std::vector<Scene> scenes;
    std::vector<Node> nodes;
    std::vector<std::array<double, 16>> matrices;
    std::vector<Instancing> instancing;
    std::vector<Mesh> meshes;
    std::vector<Draco> draco;
    std::vector<Accessor> accessors;
    std::vector<Sparse> sparse;
    std::vector<BufferView> bufferViews;
    std::vector<Meshopt> meshopt;
    std::vector<Buffer> buffers;
    std::vector<Material> materials;
    std::vector<Texture> textures;
    std::vector<Sampler> samplers;
    std::vector<Image> images;
    std::vector<Skin> skins;

    // The input when it is a read-only file mapping of the loader's own (else empty): pages of it
    // that have been read may be handed back to the system, which reads them again from the file
    // if they are needed once more. Never set for bytes that belong to a caller.
    std::span<const std::uint8_t> releasable;

    // Hands back the whole pages of [data, data + size) that lie in `releasable`; no effect
    // elsewhere. Only resident memory changes, never what the bytes read. Pieces read one after
    // the other (as a file's accessors mostly are, each often smaller than a page) join into one
    // run, whose pages go as soon as the run covers them whole.
    void release(const std::uint8_t* data, std::size_t size) const;

private:
    // The run of read bytes that release() extends: [runFrom_, runTo_), and how far its pages are gone.
    mutable std::uintptr_t runFrom_ = 0, runTo_ = 0, runReleased_ = 0;

public:
    // Components of one element; 0 for Unknown.
    static int componentCount(ElementType type) {
        switch (type) {
            case ElementType::Scalar: return 1;
            case ElementType::Vec2: return 2;
            case ElementType::Vec3: return 3;
            case ElementType::Vec4: return 4;
            case ElementType::Mat2: return 4;
            case ElementType::Mat3: return 9;
            case ElementType::Mat4: return 16;
            default: return 0;
        }
    }

    // Bytes of one component; 0 for a type glTF does not have.
    static int componentSize(int type) {
        switch (type) {
            case kByte:
            case kUnsignedByte: return 1;
            case kShort:
            case kUnsignedShort: return 2;
            case kInt:
            case kUnsignedInt:
            case kFloat: return 4;
            default: return 0;
        }
    }
};

}  // namespace engine::assets
