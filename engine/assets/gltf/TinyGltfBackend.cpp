// tinygltf and stb_image are compiled here and nowhere else. stb is made static so that
// another module compiling stb_image for itself cannot clash with these symbols. tinygltf's own
// Draco decoding stays off: DracoDecoder checks and decodes each stream once after parsing.
#define TINYGLTF_IMPLEMENTATION
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include "engine/assets/gltf/TinyGltfBackend.h"

#include "engine/assets/gltf/GltfError.h"
#include "engine/assets/gltf/LoadBudget.h"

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

// Decodes to RGBA8. Images stored in buffer views are left for later: tinygltf 2.7 hands them
// over without checking the view against its buffer, so the loader decodes them itself.
bool loadImage(tinygltf::Image* image, const int index, std::string* err, std::string* warn, int, int,
               const unsigned char* bytes, int size, void* user) {
    if (image->bufferView >= 0) return true;
    int w = 0;
    int h = 0;
    int comp = 0;
    // The header's size, booked before stb allocates for it: decoding holds the inflated rows
    // and the RGBA picture, which tinygltf then copies.
    auto* policy = static_cast<FolderPolicy*>(user);
    if (policy && policy->budget && stbi_info_from_memory(bytes, size, &w, &h, &comp) && w > 0 && h > 0) {
        try {
            policy->budget->charge(static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h), 8,
                                   "image " + std::to_string(index) + " (" + std::to_string(w) + " x " + std::to_string(h) + ")");
        } catch (const GltfError& e) {
            policy->refusal = e.what();
            if (err) *err = e.what();
            return false;
        }
    }
    unsigned char* pixels = stbi_load_from_memory(bytes, size, &w, &h, &comp, 4);
    if (pixels == nullptr) {
        // A broken texture leaves its material untextured rather than failing the model.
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
