/*
 * Turns the layer table into modules with layer numbers and reports the includes that do not go
 * down to a lower layer. A path belongs to the module with the longest matching folder, and the
 * check compares the module of each source file with that of each header it names. Lines are
 * matched as plain text without preprocessing, so an include inside an inactive #if counts too.
 * After parsing, the table does not change, and the queries only read it.
 */
#include "tests/layers/LayerCheck.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The folders whose files are checked, and whose headers an include may name.
const std::vector<std::string> kCheckedFolders = {"engine", "app", "server", "tools"};

bool isSource(const fs::path& p) {
    const auto ext = p.extension().string();
    return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc";
}

bool startsWithModule(const std::string& path, const std::string& module) {
    // The slash has to follow directly: engine/core holds engine/core/Time.h, but neither
    // engine/corelib/X.h nor the bare path engine/core.
    return path.size() > module.size() && path.compare(0, module.size(), module) == 0 && path[module.size()] == '/';
}

}  // namespace

std::optional<LayerCheck> LayerCheck::parse(std::istream& table, std::string& error) {
    LayerCheck check;
    std::string line;
    int layer = 0;
    while (std::getline(table, line)) {
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string module;
        bool any = false;
        while (words >> module) {
            const bool listed = std::any_of(check.modules_.begin(), check.modules_.end(),
                                            [&](const Module& m) { return m.path == module; });
            if (listed) {
                error = "module " + module + " is listed twice";
                return std::nullopt;
            }
            check.modules_.push_back({module, layer});
            any = true;
        }
        // Modules on one line share a layer, and lines that are blank or hold only a comment use
        // up no number. Two module lines with an empty line between them get layers 0 and 1.
        if (any) ++layer;
    }
    if (check.modules_.empty()) {
        error = "the layer table lists no module";
        return std::nullopt;
    }
    return check;
}

// The longest match wins whatever the table's order, so a nested module takes its files away from
// the module around it. The pointer leads into modules_ and is valid only as long as this object.
const LayerCheck::Module* LayerCheck::find(const std::string& relativePath) const {
    const Module* best = nullptr;
    for (const auto& m : modules_)
        if (startsWithModule(relativePath, m.path) && (!best || m.path.size() > best->path.size())) best = &m;
    return best;
}

std::string LayerCheck::moduleOf(const std::string& relativePath) const {
    const Module* m = find(relativePath);
    return m ? m->path : std::string();
}

bool LayerCheck::allows(const std::string& from, const std::string& to) const {
    if (from == to) return true;
    // The added "/x" is needed because find matches only paths below a module. Comparing the found
    // path with the name then turns down a mere subfolder, which would otherwise pass as its
    // parent module. The layer must be strictly lower, so neighbours on one layer may not include
    // each other.
    const Module* a = find(from + "/x");
    const Module* b = find(to + "/x");
    return a && b && a->path == from && b->path == to && b->layer < a->layer;
}

std::vector<std::string> LayerCheck::check(const fs::path& root) const {
    // Group 1 is the whole header path. Includes in angle brackets or relative to the file do not
    // match and go unchecked. The folder names here repeat kCheckedFolders, so a new folder has to
    // be added to both.
    static const std::regex include(R"(^\s*#\s*include\s*"((engine|app|server|tools)/[^"]+)\")");
    std::vector<std::string> files;
    for (const auto& folder : kCheckedFolders) {
        std::error_code ec;
        // A tree need not have all the folders; the small planted trees of the tests rely on this.
        if (!fs::is_directory(root / folder, ec)) continue;
        for (auto it = fs::recursive_directory_iterator(root / folder, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            if (it->is_regular_file() && isSource(it->path()))
                files.push_back(fs::relative(it->path(), root).generic_string());
    }
    // Directory iteration has no fixed order; sorting makes the report the same on every run.
    std::sort(files.begin(), files.end());

    std::vector<std::string> problems;
    for (const auto& file : files) {
        const std::string from = moduleOf(file);
        if (from.empty()) {
            problems.push_back(file + ": lies in no module of the layer table");
            continue;
        }
        std::ifstream in(root / file);
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            std::smatch m;
            if (!std::regex_search(line, m, include)) continue;
            const std::string header = m[1].str();
            // The header is judged by its name alone and need not exist on disk.
            const std::string to = moduleOf(header);
            if (to.empty()) {
                problems.push_back(file + ":" + std::to_string(number) + ": includes " + header +
                                   ", which lies in no module of the layer table");
            } else if (!allows(from, to)) {
                problems.push_back(file + ":" + std::to_string(number) + ": " + from + " may not include " + to + " (" +
                                   header + ")");
            }
        }
    }
    return problems;
}
