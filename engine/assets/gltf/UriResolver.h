#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine::assets {

class LoadBudget;

// The bytes a glTF uri names: a base64 data: URI, or a file beside a .gltf. A file is read only
// when the loader was given its folder, and only from inside it: absolute paths, ".." and
// links that lead out are refused (a bundle must not reach into the device's files).
class UriResolver {
public:
    explicit UriResolver(std::optional<std::filesystem::path> folder) : folder_(std::move(folder)) {}

    // False with `problem` set when the uri cannot be read; what a file adds is booked with
    // `budget`'s input (it grows the limit like the file itself).
    bool read(const std::string& uri, std::vector<std::uint8_t>& out, LoadBudget& budget, std::string& problem) const;

    static bool isDataUri(const std::string& uri) { return uri.rfind("data:", 0) == 0; }

    // A data: URI's payload; false when it is not base64 or its text is damaged.
    static bool decodeDataUri(const std::string& uri, std::vector<std::uint8_t>& out);

    // Reads a file named by a relative (percent-encoded) uri inside `folder`.
    static bool readInsideFolder(const std::filesystem::path& folder, const std::string& uri, std::vector<std::uint8_t>& out,
                                 LoadBudget* budget = nullptr);

private:
    std::optional<std::filesystem::path> folder_;
};

}  // namespace engine::assets
