/*
 * Turns the path part of a bundle request into the real path of a file below one root folder. The
 * text is decoded once, checked character by character and rebuilt segment by segment before the
 * file system is asked where it leads. An empty result stands for every refusal, without saying
 * which rule failed.
 */
#include "server/src/BundleFolder.h"

#include <string>
#include <system_error>

namespace server {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Compares whole components, so "/a/bundles2/x" is not inside "/a/bundles". The folder itself does
// not count as inside.
bool insideFolder(const std::filesystem::path& folder, const std::filesystem::path& file) {
    auto f = folder.begin();
    auto p = file.begin();
    for (; f != folder.end(); ++f, ++p) {
        if (f->empty()) continue;  // a trailing separator
        if (p == file.end() || *f != *p) return false;
    }
    return p != file.end();
}

}  // namespace

BundleFolder::BundleFolder(std::filesystem::path root) {
    std::filesystem::create_directories(root / "demo");
    // canonical needs an existing path, so the folders are made first. insideFolder relies on the
    // root having its links resolved.
    root_ = std::filesystem::canonical(root);
}

std::optional<std::string> BundleFolder::percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must be there: "a%4" is refused, while "a%41" becomes "aA".
        if (i + 2 >= text.size()) return std::nullopt;
        int hi = hexValue(text[i + 1]);
        int lo = hexValue(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

std::optional<std::filesystem::path> BundleFolder::resolve(std::string_view encodedPath) const {
    auto decoded = percentDecode(encodedPath);
    if (!decoded || decoded->empty()) return std::nullopt;
    for (char c : *decoded) {
        auto u = static_cast<unsigned char>(c);
        // "%" left after decoding means a second layer of encoding: refuse rather than guess.
        if (u < 0x20 || u == 0x7f || c == '\\' || c == '%') return std::nullopt;
    }
    std::filesystem::path relative;
    std::size_t start = 0;
    // The <= lets a trailing slash show up as an empty last segment: for "demo/" start reaches 5,
    // the size, and the path is refused. A leading slash is refused the same way, so an absolute
    // path cannot replace the root.
    while (start <= decoded->size()) {
        std::size_t end = decoded->find('/', start);
        if (end == std::string::npos) end = decoded->size();
        std::string segment = decoded->substr(start, end - start);
        if (segment.empty() || segment.front() == '.') return std::nullopt;
        relative /= segment;
        start = end + 1;
    }
    std::error_code ec;
    auto real = std::filesystem::canonical(root_ / relative, ec);
    if (ec || !insideFolder(root_, real)) return std::nullopt;
    if (!std::filesystem::is_regular_file(real, ec)) return std::nullopt;
    return real;
}

}  // namespace server
