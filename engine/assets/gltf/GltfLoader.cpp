/*
 * Turns the bytes of a model file into a ModelLoadResult, with failures reported as error text.
 * Both public functions end in load, which recognises the format from the first bytes, lets the
 * preflight rewrite the JSON if needed, parses, decodes Draco and meshopt data and converts the
 * outcome. One LoadBudget is shared by the parse, decode and convert steps, so their bookings add
 * up against one limit.
 */
#include "engine/assets/gltf/GltfLoader.h"

#include <fstream>

#include <tiny_gltf.h>

#include "engine/assets/gltf/DracoDecoder.h"
#include "engine/assets/gltf/ExtensionPreflight.h"
#include "engine/assets/gltf/GlbContainer.h"
#include "engine/assets/gltf/GltfError.h"
#include "engine/assets/gltf/LoadBudget.h"
#include "engine/assets/gltf/MeshoptDecoder.h"
#include "engine/assets/gltf/ModelConverter.h"
#include "engine/assets/gltf/TinyGltfBackend.h"
#include "engine/core/Log.h"

namespace engine::assets {

namespace {

namespace fs = std::filesystem;

// Empty lines are dropped: "a\n\nb\n" gives "a" and "b". Without a final newline the last piece
// still counts.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Every step throws GltfError on a file it cannot use; this is the one place that catches.
// `owned`: the vector `bytes` lies in when the loader may free it once parsed (the model's
// buffers are copies of its contents by then), so a file is never held three times over.
ModelLoadResult load(std::span<const std::uint8_t> bytes, const LoadOptions& options,
                     const std::optional<fs::path>& folder, const std::string& label,
                     std::vector<std::uint8_t>* owned = nullptr) {
    ModelLoadResult result;
    // Declared outside the try block because the amount booked is reported after a failure too.
    LoadBudget budget(bytes.size());
    try {
        const bool isBinary = GlbContainer::hasMagic(bytes);
        if (isBinary) {
            std::string_view json;
            std::span<const std::uint8_t> bin;
            // Called for its checks alone; the two views are dropped and the preflight splits the
            // file again.
            GlbContainer::split(bytes, json, bin);
        } else {
            std::size_t i = 0;
            if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) i = 3;
            while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\n' || bytes[i] == '\r' || bytes[i] == '\t')) ++i;
            // Only the first character after a byte order mark and white space is tested. An empty
            // file ends up here as well, with i equal to the size 0.
            if (i >= bytes.size() || bytes[i] != '{') gltfFail("not a glTF model (wrong magic)");
        }
        std::vector<std::uint8_t> rewritten;
        ExtensionPreflight::run(bytes, isBinary, rewritten);
        tinygltf::Model gltf;
        std::string warnings;
        const std::span<const std::uint8_t> input = rewritten.empty() ? bytes : std::span<const std::uint8_t>(rewritten);
        try {
            TinyGltfBackend::parse(gltf, input, isBinary, folder, budget, warnings);
        } catch (const GltfError&) {
            // The warnings string is gone once the outer catch runs, so its lines are saved here.
            // The bare throw passes on the same exception with its kind, which decides tooLarge.
            for (std::string& w : splitLines(warnings)) result.warnings.push_back(std::move(w));
            throw;
        }
        // From here on `input` must not be read, nor `bytes` when `owned` is set: the elements
        // they point at are gone.
        rewritten = {};
        if (owned) *owned = {};
        for (std::string& w : splitLines(warnings)) result.warnings.push_back(std::move(w));
        // Until both decoders have run, accessors may still point at compressed data or
        // placeholders, so conversion has to come last.
        DracoDecoder::decode(gltf, budget);
        MeshoptDecoder::decode(gltf, budget);
        result.model = ModelConverter::convert(gltf, options, budget, result.warnings);
    } catch (const GltfError& e) {
        // GltfError and bad_alloc both derive from std::exception, so they must be caught before
        // it or their tooLarge flag would be lost.
        result.error = e.what();
        result.tooLarge = e.kind() == GltfError::Kind::TooLarge;
    } catch (const std::bad_alloc&) {
        result.error = "not enough memory to load the model";
        result.tooLarge = true;
    } catch (const std::exception& e) {
        result.error = std::string("the model cannot be read: ") + e.what();
    } catch (...) {
        result.error = "the model cannot be read";
    }
    result.bytesBooked = budget.used();
    if (!result.error.empty()) {
        // A result with an error text never carries a model as well.
        result.model.reset();
        Log::line("[GltfLoader] Cannot load " + label + ": " + result.error);
    }
    return result;
}

}  // namespace

ModelLoadResult GltfLoader::loadFromMemory(std::span<const std::uint8_t> bytes, const LoadOptions& options) {
    // `owned` stays null, since the bytes belong to the caller.
    return load(bytes, options, std::nullopt, "model bundle");
}

ModelLoadResult GltfLoader::loadFromFile(const fs::path& path, const LoadOptions& options) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ModelLoadResult result;
        result.error = "cannot open " + path.string();
        Log::line("[GltfLoader] Cannot load " + path.string() + ": the file cannot be opened; check the path");
        return result;
    }
    // Read in one piece at its size: grown step by step, the file would be held up to twice.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    // tellg gives -1 on failure, which becomes an empty vector here.
    std::vector<std::uint8_t> bytes(size > 0 ? static_cast<std::size_t>(size) : 0);
    if (!bytes.empty()) in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in) bytes.clear();  // a read that failed half-way gives an empty file, refused below
    // A bare name such as "part.gltf" has an empty parent path; "." stands for the current folder.
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    return load(bytes, options, folder, path.string(), &bytes);
}

}  // namespace engine::assets
