/*
 * Turns a glTF uri into bytes, either by decoding a base64 payload held in the uri itself or by
 * reading a file below the model's folder. The reader tries the data: form first, so embedded data
 * works even with no folder set, while any other uri then fails with a problem text. File uris are
 * percent-decoded before the path is checked, so an escaped ".." is judged like a plain one.
 */
#include "engine/assets/gltf/UriResolver.h"

#include <fstream>
#include <system_error>

#include "engine/assets/gltf/LoadBudget.h"

namespace engine::assets {

namespace {

namespace fs = std::filesystem;

// Inside `folder` after resolving links and ".."; false for anything else.
bool insideFolder(const fs::path& folder, const fs::path& candidate) {
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(folder, ec);
    if (ec) return false;
    const fs::path full = fs::weakly_canonical(candidate, ec);
    if (ec) return false;
    // Compares whole path components, not characters, so /a/models2 does not count as inside
    // /a/models. The folder itself is refused too, since the candidate must have at least one
    // component left over.
    auto b = base.begin();
    auto f = full.begin();
    for (; b != base.end(); ++b, ++f) {
        if (f == full.end() || *b != *f) return false;
    }
    return f != full.end();
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "%20" and the like as the bytes they stand for; a broken escape is kept as it is.
std::string percentDecoded(const std::string& uri) {
    std::string out;
    out.reserve(uri.size());
    for (std::size_t i = 0; i < uri.size(); ++i) {
        // Both digits must exist, so a trailing "%2" stays as text. Skipping them makes this a
        // single pass: "%2541" becomes "%41", not "A".
        if (uri[i] == '%' && i + 2 < uri.size() && hexDigit(uri[i + 1]) >= 0 && hexDigit(uri[i + 2]) >= 0) {
            out += static_cast<char>(hexDigit(uri[i + 1]) * 16 + hexDigit(uri[i + 2]));
            i += 2;
        } else {
            out += uri[i];
        }
    }
    return out;
}

int base64Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+' || c == '-') return 62;
    if (c == '/' || c == '_') return 63;
    return -1;
}

}  // namespace

bool UriResolver::decodeDataUri(const std::string& uri, std::vector<std::uint8_t>& out) {
    const std::size_t comma = uri.find(',');
    if (!isDataUri(uri) || comma == std::string::npos) return false;
    const std::string_view header(uri.data(), comma);
    if (header.size() < 7 || header.substr(header.size() - 7) != ";base64") return false;
    out.clear();
    out.reserve((uri.size() - comma) / 4 * 3);
    std::uint32_t bits = 0;
    int held = 0;
    std::size_t i = comma + 1;
    for (; i < uri.size() && uri[i] != '='; ++i) {
        const int v = base64Value(static_cast<unsigned char>(uri[i]));
        if (v < 0) return false;
        // Each character adds six bits, and a byte leaves once eight are held. For "TQ==", T is 19
        // and Q is 16, giving 1232 with 12 bits held; shifting right by 4 yields 77, "M", and the
        // 4 spare bits are dropped. Older bits may run off the top of the word because they were
        // already written.
        bits = (bits << 6) | static_cast<std::uint32_t>(v);
        held += 6;
        if (held >= 8) {
            held -= 8;
            out.push_back(static_cast<std::uint8_t>(bits >> held));
        }
    }
    for (; i < uri.size(); ++i) {
        if (uri[i] != '=') return false;
    }
    return true;
}

bool UriResolver::readInsideFolder(const fs::path& folder, const std::string& uri, std::vector<std::uint8_t>& out,
                                   LoadBudget* budget) {
    const fs::path relative(percentDecoded(uri));
    // Tested on the decoded path, because joining an absolute path to the folder would replace the
    // folder.
    if (relative.empty() || relative.is_absolute()) return false;
    const fs::path path = folder / relative;
    std::error_code ec;
    if (!insideFolder(folder, path) || !fs::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) return false;
    if (budget) budget->addInput(size);
    out.resize(static_cast<std::size_t>(size));
    if (size > 0) in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(size));
    // A short read sets the stream's fail state, so a file that shrank after its size was taken
    // returns false. An empty file skips the read and succeeds with no bytes.
    return static_cast<bool>(in);
}

bool UriResolver::read(const std::string& uri, std::vector<std::uint8_t>& out, LoadBudget& budget, std::string& problem) const {
    if (isDataUri(uri)) {
        if (!decodeDataUri(uri, out)) {
            problem = "its data: URI is not valid base64";
            return false;
        }
        return true;
    }
    if (!folder_) {
        problem = "external files are not allowed in a bundle loaded from memory";
        return false;
    }
    if (!readInsideFolder(*folder_, uri, out, &budget)) {
        problem = "the file '" + uri + "' cannot be read inside the model's folder";
        return false;
    }
    return true;
}

}  // namespace engine::assets
