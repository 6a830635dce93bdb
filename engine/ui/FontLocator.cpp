#include "engine/ui/FontLocator.h"

namespace engine {

std::filesystem::path FontLocator::find(const std::string& fileName) {
    for (const char* root : {"/usr/share/fonts", "/usr/local/share/fonts"}) {
        std::error_code ec;
        if (!std::filesystem::is_directory(root, ec)) continue;
        for (auto it = std::filesystem::recursive_directory_iterator(root, std::filesystem::directory_options::skip_permission_denied, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            // An error ends the walk of this root only.
            if (ec) break;
            if (it->path().filename() == fileName && it->is_regular_file(ec)) return it->path();
        }
    }
    return {};
}

std::filesystem::path FontLocator::symbols() {
    for (const char* name : {"Symbola_hint.ttf", "Symbola.ttf", "NotoSansSymbols2-Regular.ttf", "NotoSansSymbols-Regular.ttf"})
        if (auto found = find(name); !found.empty()) return found;
    return {};
}

}  // namespace engine
