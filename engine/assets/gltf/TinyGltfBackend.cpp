// tinygltf and stb_image are compiled here and nowhere else. stb is made static so that
// another module compiling stb_image for itself cannot clash with these symbols. tinygltf's own
// Draco decoding stays off: DracoDecoder checks and decodes each stream once after parsing.
#define TINYGLTF_IMPLEMENTATION
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
// stb's allocations go through a per-thread allowance: a picture may take what its header's
// size was booked for and no more, so compressed data that inflates past it (a PNG "zip
// bomb") fails that picture instead of growing a buffer without bound.
#include <cstdlib>
namespace engine::assets::stb_allowance {
inline thread_local std::size_t bytes = static_cast<std::size_t>(-1);
inline void* allocate(std::size_t n) { return n > bytes ? nullptr : std::malloc(n); }
inline void* reallocate(void* p, std::size_t n) { return n > bytes ? nullptr : std::realloc(p, n); }
}  // namespace engine::assets::stb_allowance
#define STBI_MALLOC(n) engine::assets::stb_allowance::allocate(n)
#define STBI_REALLOC(p, n) engine::assets::stb_allowance::reallocate(p, n)
#define STBI_FREE(p) std::free(p)
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include "engine/assets/gltf/TinyGltfBackend.h"

#include "engine/assets/gltf/GltfError.h"
#include "engine/assets/gltf/LoadBudget.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

namespace engine::assets {

namespace {

namespace fs = std::filesystem;

struct FolderPolicy {
    std::optional<fs::path> folder;
    LoadBudget* budget = nullptr;
    std::string refusal;  // set when a callback met the budget's limit (tinygltf cannot carry it)
};

// Inside `folder` after resolving links and ".."; false for anything else.
bool insideFolder(const fs::path& folder, const fs::path& candidate) {
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(folder, ec);
    if (ec) return false;
    const fs::path full = fs::weakly_canonical(candidate, ec);
    if (ec) return false;
    auto b = base.begin();
    auto f = full.begin();
    for (; b != base.end(); ++b, ++f) {
        if (f == full.end() || *b != *f) return false;
    }
    return f != full.end();
}

bool fileExists(const std::string& path, void* user) {
    const auto* policy = static_cast<const FolderPolicy*>(user);
    if (!policy->folder) return false;
    std::error_code ec;
    return insideFolder(*policy->folder, path) && fs::is_regular_file(path, ec);
}

// tinygltf's default expands "~" and environment variables; a uri is never a shell word.
std::string expandFilePath(const std::string& path, void*) { return path; }

bool readWholeFile(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
    const auto* policy = static_cast<const FolderPolicy*>(user);
    if (!policy->folder) {
        if (err) *err = "external files are not allowed in a bundle loaded from memory";
        return false;
    }
    if (!insideFolder(*policy->folder, path)) {
        if (err) *err = "the file lies outside the model's folder";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (err) *err = "cannot open the file";
        return false;
    }
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (policy->budget) policy->budget->addInput(out->size());
    return true;
}

bool writeWholeFile(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err) *err = "the loader writes no files";
    return false;
}

// Why stb must not be given these bytes, or empty. glTF pictures are PNG or JPEG, and stb's
// other decoders are left out of reach. stb sizes its buffer for a PNG's compressed data from
// each chunk's declared length before reading it, so every chunk must lie inside the bytes.
std::string pictureProblem(const unsigned char* bytes, int size) {
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const auto n = static_cast<std::size_t>(size);
    if (n >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return {};
    if (n < 8 || std::memcmp(bytes, kPng, 8) != 0) return "it is neither PNG nor JPEG";
    for (std::size_t at = 8; at < n;) {
        if (n - at < 12) return "its PNG chunks are cut";
        const std::size_t length = std::size_t{bytes[at]} << 24 | std::size_t{bytes[at + 1]} << 16 | std::size_t{bytes[at + 2]} << 8 | bytes[at + 3];
        if (length > n - at - 12) return "a PNG chunk reaches past the end of the picture";
        if (std::memcmp(bytes + at + 4, "IEND", 4) == 0) return {};
        at += 12 + length;
    }
    return "its PNG data has no end";
}

// Decodes to RGBA8. Images stored in buffer views are left for later: tinygltf 2.7 hands them
// over without checking the view against its buffer, so the loader decodes them itself.
// A broken picture leaves its material untextured rather than failing the model; one larger
// than the load budget allows fails it.
bool loadImage(tinygltf::Image* image, const int index, std::string* err, std::string* warn, int, int,
               const unsigned char* bytes, int size, void* user) {
    if (image->bufferView >= 0) return true;
    int w = 0;
    int h = 0;
    int comp = 0;
    std::string problem = pictureProblem(bytes, size);
    if (problem.empty() && (!stbi_info_from_memory(bytes, size, &w, &h, &comp) || w <= 0 || h <= 0)) problem = stbi_failure_reason();
    if (!problem.empty()) {
        if (warn) *warn += "image " + std::to_string(index) + " cannot be decoded: " + problem + "\n";
        return true;
    }
    // The header's size, booked before stb allocates for it: decoding holds the inflated rows
    // and the RGBA picture (16-bit PNGs twice over), which tinygltf then copies.
    auto* policy = static_cast<FolderPolicy*>(user);
    if (policy && policy->budget) {
        try {
            policy->budget->charge(static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h),
                                   stbi_is_16_bit_from_memory(bytes, size) ? 20 : 8,
                                   "image " + std::to_string(index) + " (" + std::to_string(w) + " x " + std::to_string(h) + ")");
        } catch (const GltfError& e) {
            policy->refusal = e.what();
            if (err) *err = e.what();
            return false;
        }
    }
    // No single buffer of stb's needs more than the 16-bit rows with their filter bytes.
    const std::uint64_t rowsBytes = static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) * 8 + static_cast<std::uint64_t>(h) + (std::uint64_t{1} << 20);
    stb_allowance::bytes = static_cast<std::size_t>(std::min<std::uint64_t>(rowsBytes, SIZE_MAX));
    unsigned char* pixels = stbi_load_from_memory(bytes, size, &w, &h, &comp, 4);
    stb_allowance::bytes = static_cast<std::size_t>(-1);
    if (pixels == nullptr) {
        if (warn) *warn += "image " + std::to_string(index) + " cannot be decoded: " + stbi_failure_reason() + "\n";
        return true;
    }
    image->width = w;
    image->height = h;
    image->component = 4;
    image->bits = 8;
    image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
    image->image.assign(pixels, pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    stbi_image_free(pixels);
    return true;
}

void decodeViewImages(tinygltf::Model& model, FolderPolicy& policy, std::string& warnings) {
    for (std::size_t i = 0; i < model.images.size(); ++i) {
        tinygltf::Image& image = model.images[i];
        if (image.bufferView < 0 || !image.image.empty()) continue;
        const auto& view = model.bufferViews[static_cast<std::size_t>(image.bufferView)];  // index checked by tinygltf
        if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= model.buffers.size()) continue;
        const auto& data = model.buffers[static_cast<std::size_t>(view.buffer)].data;
        if (view.byteOffset > data.size() || view.byteLength > data.size() - view.byteOffset ||
            view.byteLength > static_cast<std::size_t>(INT32_MAX)) {
            warnings += "image " + std::to_string(i) + " reaches past the end of its buffer\n";
            continue;
        }
        tinygltf::Image copy = image;
        copy.bufferView = -1;
        std::string ignored;
        loadImage(&copy, static_cast<int>(i), &ignored, &warnings, 0, 0, data.data() + view.byteOffset,
                  static_cast<int>(view.byteLength), &policy);
        if (!policy.refusal.empty()) throw GltfError(policy.refusal, GltfError::Kind::TooLarge);
        image.width = copy.width;
        image.height = copy.height;
        image.component = copy.component;
        image.bits = copy.bits;
        image.pixel_type = copy.pixel_type;
        image.image = std::move(copy.image);
    }
}

}  // namespace

void TinyGltfBackend::parse(tinygltf::Model& model, std::span<const std::uint8_t> bytes, bool isBinary,
                            const std::optional<fs::path>& folder, LoadBudget& budget, std::string& warnings) {
    if (bytes.size() > UINT32_MAX) gltfFail("the file is larger than 4 GB");
    // tinygltf's parse holds the JSON as a tree and copies every buffer: some four times the
    // input at its peak (measured on the 2M-triangle generated model, gltf_bench).
    budget.charge(bytes.size(), 4, "the parsed file");
    FolderPolicy policy{folder, &budget, {}};
    tinygltf::TinyGLTF gltf;
    gltf.SetFsCallbacks({&fileExists, &expandFilePath, &readWholeFile, &writeWholeFile, &policy});
    gltf.SetImageLoader(&loadImage, &policy);
    const std::string base = folder ? folder->string() : std::string();
    const auto size = static_cast<unsigned int>(bytes.size());
    std::string error;
    const bool ok = isBinary
                        ? gltf.LoadBinaryFromMemory(&model, &error, &warnings, bytes.data(), size, base)
                        : gltf.LoadASCIIFromString(&model, &error, &warnings,
                                                   reinterpret_cast<const char*>(bytes.data()), size, base);
    if (!policy.refusal.empty()) throw GltfError(policy.refusal, GltfError::Kind::TooLarge);
    if (!ok) {
        // tinygltf may give several lines; the first names the fault.
        const std::size_t start = error.find_first_not_of('\n');
        const std::string first = start == std::string::npos ? std::string() : error.substr(start, error.find('\n', start) - start);
        gltfFail(first.empty() ? "the glTF data cannot be parsed" : first);
    }
    decodeViewImages(model, policy, warnings);
}

bool TinyGltfBackend::readInsideFolder(const fs::path& folder, const std::string& uri, std::vector<std::uint8_t>& out,
                                       LoadBudget* budget) {
    FolderPolicy policy{folder, budget, {}};
    const std::string decoded = tinygltf::dlib::urldecode(uri);
    const fs::path path = folder / fs::path(decoded);
    if (fs::path(decoded).is_absolute() || !fileExists(path.string(), &policy)) return false;
    std::vector<unsigned char> data;
    if (!readWholeFile(&data, nullptr, path.string(), &policy)) return false;
    out.assign(data.begin(), data.end());
    return true;
}

std::vector<std::uint8_t> TinyGltfBackend::writeGlb(const tinygltf::Model& model) {
    tinygltf::TinyGLTF gltf;
    std::ostringstream stream(std::ios::binary);
    gltf.WriteGltfSceneToStream(&model, stream, false, true);
    const std::string s = std::move(stream).str();
    return std::vector<std::uint8_t>(s.begin(), s.end());
}

}  // namespace engine::assets
