/*
 * Turns a glTF or GLB byte range into a ModelLoadResult, with failures reported as error text
 * instead of exceptions. loadFromMemory passes the caller's bytes and no folder; loadFromFile maps
 * the file and passes its folder. Both meet in load, which separates JSON from binary data, fills
 * a GltfDocument, gives its buffers their bytes, undoes Draco and meshopt compression, decodes
 * images and converts the result. The order matters because each stage reads what the earlier ones
 * left in the document. One LoadBudget runs through the stages, so their bookings add up against a
 * single limit.
 */
#include "engine/assets/gltf/GltfLoader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "engine/assets/gltf/DracoDecoder.h"
#include "engine/assets/gltf/GlbContainer.h"
#include "engine/assets/gltf/GltfDocument.h"
#include "engine/assets/gltf/GltfError.h"
#include "engine/assets/gltf/GltfJsonReader.h"
#include "engine/assets/gltf/ImageDecoder.h"
#include "engine/assets/gltf/LoadBudget.h"
#include "engine/assets/gltf/MeshoptDecoder.h"
#include "engine/assets/gltf/ModelConverter.h"
#include "engine/assets/gltf/UriResolver.h"
#include "engine/core/Log.h"

namespace engine::assets {

namespace {

namespace fs = std::filesystem;

// Points every buffer at its bytes: the GLB's BIN chunk where it lies, a data: URI or a file
// beside a .gltf read into the buffer's own storage. Meshopt's fallback buffers stay empty.
void resolveBuffers(GltfDocument& doc, std::span<const std::uint8_t> bin, bool isBinary, const UriResolver& uris, LoadBudget& budget) {
    for (std::size_t i = 0; i < doc.buffers.size(); ++i) {
        GltfDocument::Buffer& buffer = doc.buffers[i];
        const std::string label = "buffer " + std::to_string(i);
        // Skipped before the checks below, since a fallback buffer has no bytes to find.
        // MeshoptDecoder points the views it decodes at new buffers instead.
        if (buffer.meshoptFallback) continue;
        if (buffer.hasUri) {
            // Base64 turns 4 characters into 3 bytes, so a 4000-character uri books 3000 bytes
            // before it is decoded. A file's size is known only after the read, so it is booked
            // below; the two opposite tests keep a buffer from being booked twice.
            if (UriResolver::isDataUri(buffer.uri)) budget.charge(buffer.uri.size() / 4 * 3, 1, label);
            std::string problem;
            if (!uris.read(buffer.uri, buffer.owned, budget, problem)) gltfFail(label + " cannot be read: " + problem);
            if (!UriResolver::isDataUri(buffer.uri)) budget.charge(buffer.owned.size(), 1, label);
            if (buffer.owned.size() < buffer.byteLength) gltfFail(label + " holds fewer bytes than its byteLength");
            // Cleared only here because the isDataUri test after the read still needs the text.
            buffer.uri = {};
            buffer.data = buffer.owned;
        } else if (isBinary && i == 0) {
            // Only a chunk that is too short is refused: a GLB pads its BIN chunk to a multiple of
            // 4, so it may be longer than byteLength.
            if (buffer.byteLength > bin.size()) gltfFail("buffer 0 is longer than the BIN chunk");
            buffer.data = bin;
        } else {
            gltfFail(label + " has no data (no uri, and it is not the BIN chunk)");
        }
    }
}

// Every image decoded to RGBA8 in file order; one that cannot be read or decoded stays empty
// (its material is drawn untextured) with a warning.
std::vector<std::shared_ptr<ImageData>> decodeImages(const GltfDocument& doc, const UriResolver& uris, LoadBudget& budget,
                                                     std::vector<std::string>& warnings) {
    std::vector<std::shared_ptr<ImageData>> images;
    images.reserve(doc.images.size());
    for (std::size_t i = 0; i < doc.images.size(); ++i) {
        const GltfDocument::Image& image = doc.images[i];
        auto out = std::make_shared<ImageData>();
        out->name = image.name;
        // Added before anything can fail, so that each early exit still leaves an entry and
        // images[i] keeps matching doc.images[i]. The decoder fills the same object later through
        // the shared pointer.
        images.push_back(out);
        const std::string label = "image " + std::to_string(i);
        const int index = static_cast<int>(i);
        if (image.bufferView >= 0) {
            const auto v = static_cast<std::size_t>(image.bufferView);
            const GltfDocument::BufferView* view = v < doc.bufferViews.size() ? &doc.bufferViews[v] : nullptr;
            const bool bufferOk = view && view->buffer >= 0 && static_cast<std::size_t>(view->buffer) < doc.buffers.size();
            const std::span<const std::uint8_t> data = bufferOk ? doc.buffers[static_cast<std::size_t>(view->buffer)].data : std::span<const std::uint8_t>();
            // bufferOk comes first because view may be null. Subtracting only after the offset has
            // passed its own test keeps the unsigned result from wrapping: with 100 bytes and
            // offset 90, 10 remain, so a length of 20 is refused.
            if (!bufferOk || view->byteOffset > data.size() || view->byteLength > data.size() - view->byteOffset) {
                warnings.push_back(label + " reaches past the end of its buffer");
                continue;
            }
            // An undecodable picture costs only a warning, but one over the budget throws
            // GltfError, which ends the whole load.
            ImageDecoder::decode(data.subspan(static_cast<std::size_t>(view->byteOffset), static_cast<std::size_t>(view->byteLength)), index,
                                 *out, budget, warnings);
        } else if (!image.uri.empty()) {
            // Lives for one turn of the loop, so the encoded bytes of one picture are gone before
            // the next is read.
            std::vector<std::uint8_t> bytes;
            std::string problem;
            if (!uris.read(image.uri, bytes, budget, problem)) {
                warnings.push_back(label + " cannot be read: " + problem);
                continue;
            }
            ImageDecoder::decode(bytes, index, *out, budget, warnings);
        } else {
            warnings.push_back(label + " has neither a uri nor a buffer view");
        }
    }
    return images;
}

// Every step throws GltfError on a file it cannot use; this is the one place that catches.
// The model's arrays are converted straight from `bytes` (no copy of the binary chunk), so
// `bytes` must live until this returns.
// `mapped`: `bytes` are the loader's own read-only file mapping, whose pages may be dropped
// once read.
ModelLoadResult load(std::span<const std::uint8_t> bytes, const LoadOptions& options, const std::optional<fs::path>& folder,
                     const std::string& label, bool mapped = false) {
    // The result and the budget are declared outside the try so that warnings gathered before a
    // failure and the bytes booked so far can still be reported.
    ModelLoadResult result;
    LoadBudget budget(bytes.size());
    try {
        if (bytes.size() > UINT32_MAX) gltfFail("the file is larger than 4 GB");
        const bool isBinary = GlbContainer::hasMagic(bytes);
        std::string_view json;
        std::span<const std::uint8_t> bin;
        if (isBinary) {
            GlbContainer::split(bytes, json, bin);
        } else {
            std::size_t i = 0;
            // Skips a UTF-8 byte order mark, so the JSON then starts at byte 3.
            if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) i = 3;
            // Looks past JSON whitespace only to check for the opening brace; the text handed on
            // still starts at i. Empty or all-blank input ends with first at the size and is
            // refused.
            std::size_t first = i;
            while (first < bytes.size() && (bytes[first] == ' ' || bytes[first] == '\n' || bytes[first] == '\r' || bytes[first] == '\t')) ++first;
            if (first >= bytes.size() || bytes[first] != '{') gltfFail("not a glTF model (wrong magic)");
            json = std::string_view(reinterpret_cast<const char*>(bytes.data() + i), bytes.size() - i);
        }
        GltfDocument doc;
        // Set before the reader runs and only for the loader's own mapping; memory from
        // loadFromMemory belongs to the caller.
        if (mapped) doc.releasable = bytes;
        GltfJsonReader::read(json, doc, budget);
        // The JSON has been read into doc by now, so its pages can go before buffers and pictures
        // need memory.
        doc.release(reinterpret_cast<const std::uint8_t*>(json.data()), json.size());
        const UriResolver uris(folder);
        // Has to come before the decoders and decodeImages, which find their input through each
        // buffer's data span.
        resolveBuffers(doc, bin, isBinary, uris, budget);
        DracoDecoder::decode(doc, budget);
        MeshoptDecoder::decode(doc, budget);
        std::vector<std::shared_ptr<ImageData>> images = decodeImages(doc, uris, budget, result.warnings);
        result.model = ModelConverter::convert(doc, std::move(images), options, budget, result.warnings);
    } catch (const GltfError& e) {
        result.error = e.what();
        result.tooLarge = e.kind() == GltfError::Kind::TooLarge;
    } catch (const std::bad_alloc&) {
        // Running out of memory within the budget is reported like a refusal by the budget, so a
        // caller needs to test only tooLarge for both.
        result.error = "not enough memory to load the model";
        result.tooLarge = true;
    } catch (const std::exception& e) {
        result.error = std::string("the model cannot be read: ") + e.what();
    } catch (...) {
        result.error = "the model cannot be read";
    }
    result.bytesBooked = budget.used();
    // A non-empty error is what marks a failed load, so each handler above must set one; the model
    // is then dropped.
    if (!result.error.empty()) {
        result.model.reset();
        Log::line("[GltfLoader] Cannot load " + label + ": " + result.error);
    }
    return result;
}

// A file mapped read-only for the length of one load: its pages are the page cache's, read
// once as the loader walks them, and never copied into the process's own memory.
class MappedFile {
public:
    explicit MappedFile(const fs::path& path) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) return;
        struct stat st {};
        // Opening a directory read-only succeeds, so the type is checked here. On this path
        // opened_ stays false and the destructor still closes the descriptor.
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return;
        size_ = static_cast<std::size_t>(st.st_size);
        opened_ = true;
        // mmap refuses a length of 0. An empty file therefore counts as opened with an empty span,
        // and load judges its content.
        if (size_ == 0) return;
        void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
        // mmap reports failure with MAP_FAILED, not null. data_ is left null, so the destructor
        // does not unmap.
        if (p == MAP_FAILED) {
            opened_ = false;
            return;
        }
        ::madvise(p, size_, MADV_SEQUENTIAL);
        data_ = static_cast<const std::uint8_t*>(p);
    }
    ~MappedFile() {
        if (data_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would unmap the same pages and close the same descriptor a second time.
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool opened() const { return opened_; }
    std::span<const std::uint8_t> bytes() const { return data_ ? std::span<const std::uint8_t>(data_, size_) : std::span<const std::uint8_t>(); }

private:
    int fd_ = -1;
    bool opened_ = false;
    std::size_t size_ = 0;
    const std::uint8_t* data_ = nullptr;
};

}  // namespace

ModelLoadResult GltfLoader::loadFromMemory(std::span<const std::uint8_t> bytes, const LoadOptions& options) {
    return load(bytes, options, std::nullopt, "model bundle");
}

ModelLoadResult GltfLoader::loadFromFile(const fs::path& path, const LoadOptions& options) {
    // Kept as a local so that the mapping outlives the call to load, which reads straight from it.
    const MappedFile file(path);
    if (!file.opened()) {
        ModelLoadResult result;
        result.error = "cannot open " + path.string();
        Log::line("[GltfLoader] Cannot load " + path.string() + ": the file cannot be opened; check the path");
        return result;
    }
    // A bare "model.gltf" has no parent path, so the current directory serves as its folder;
    // "parts/model.gltf" gives "parts".
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    return load(file.bytes(), options, folder, path.string(), true);
}

}  // namespace engine::assets
