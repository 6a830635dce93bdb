/*
 * Turns a layer table into rules about which module may include which, then walks a source tree
 * and reports the includes that break them. parse builds the module list and the set of allowed
 * class pairs, and a malformed table yields no checker at all. check then reads the tree line by
 * line, resolves each include to a project path, maps both ends to modules through find and asks
 * allows about the edge. Includes within one module are gathered on the way and compared at the
 * end, once both directions of a class pair are known.
 */
#include "tests/layers/LayerCheck.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <utility>

namespace fs = std::filesystem;

namespace {

// The folders whose files are checked, and whose headers an include may name.
const std::vector<std::string> kCheckedFolders = {"engine", "app", "server", "tools"};

bool isSource(const fs::path& p) {
    const auto ext = p.extension().string();
    return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc";
}

// The slash after the module is required, so "engine/core" covers "engine/core/Time.h" but neither
// "engine/core2/X.h" nor the bare path "engine/core".
bool startsWithModule(const std::string& path, const std::string& module) {
    return path.size() > module.size() && path.compare(0, module.size(), module) == 0 && path[module.size()] == '/';
}

bool inCheckedFolder(const std::string& path) {
    return std::any_of(kCheckedFolders.begin(), kCheckedFolders.end(),
                       [&](const std::string& folder) { return startsWithModule(path, folder); });
}

// The class a file stands for: its path without the extension ("app/viewer/ClickEvent").
std::string classOf(const std::string& relativePath) {
    return fs::path(relativePath).replace_extension().generic_string();
}

// The project path (relative to `root`) an include names, as the compiler finds it: a quoted
// include looks beside the including file first, then from the tree's root (the one project
// include folder); an angle-bracket include only from the root. Empty when it names no file of
// the checked folders (a system or third-party header).
std::string resolve(const fs::path& root, const std::string& file, const std::string& name, bool quoted) {
    if (quoted) {
        const fs::path beside = (fs::path(file).parent_path() / name).lexically_normal();
        // A name that starts with ./ or ../ is settled here even when no such file exists, because
        // the search from the root is not for it. From engine/input/Input.cpp, "../core/Time.h"
        // becomes "engine/core/Time.h".
        const bool explicitRelative = name.rfind("./", 0) == 0 || name.rfind("../", 0) == 0;
        std::error_code ec;
        if (explicitRelative || fs::is_regular_file(root / beside, ec)) {
            const std::string path = beside.generic_string();
            return inCheckedFolder(path) ? path : std::string();
        }
    }
    // Existence is not tested for names taken from the root, so an include of a header that is not
    // there is still held against the table.
    const std::string path = fs::path(name).lexically_normal().generic_string();
    return inCheckedFolder(path) ? path : std::string();
}

struct Include {
    std::string header;
    int line = 0;
};

}  // namespace

// One pass over the lines fills the modules and pairs; branches wait in a list of their own until
// the whole table is read. The first bad line ends the parse with the reason in `error`.
std::optional<LayerCheck> LayerCheck::parse(std::istream& table, std::string& error) {
    LayerCheck check;
    std::vector<std::pair<std::string, std::string>> branches;  // module, the module it stands on
    // Looks in both lists, since a branch name is not yet among the modules while lines are being
    // read.
    const auto listed = [&](const std::string& module) {
        return std::any_of(check.modules_.begin(), check.modules_.end(),
                           [&](const Module& m) { return m.path == module; }) ||
               std::any_of(branches.begin(), branches.end(), [&](const auto& b) { return b.first == module; });
    };
    std::string line;
    int layer = 0;
    while (std::getline(table, line)) {
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string module;
        if (!(words >> module)) continue;
        if (module == "pair") {
            std::string a, b, rest;
            if (!(words >> a >> b) || (words >> rest) || a == b) {
                error = "a pair line reads `pair CLASS CLASS`: " + line;
                return std::nullopt;
            }
            // Stored smaller name first, so "pair B A" and "pair A B" are the same entry and match
            // the order in which check looks pairs up.
            check.allowedPairs_.insert(std::minmax(a, b));
            continue;
        }
        if (module == "branch") {
            std::string name, base, rest;
            // The colon must touch the name, and a lone ":" is refused because it would leave an
            // empty module name.
            if (!(words >> name >> base) || name.size() < 2 || name.back() != ':' || (words >> rest)) {
                error = "a branch line reads `branch MODULE: BASE`: " + line;
                return std::nullopt;
            }
            name.pop_back();
            if (listed(name)) {
                error = "module " + name + " is listed twice";
                return std::nullopt;
            }
            branches.emplace_back(name, base);
            continue;
        }
        // Modules on one line share a layer, and as allows wants a strictly lower layer, none of
        // them may include another.
        do {
            if (listed(module)) {
                error = "module " + module + " is listed twice";
                return std::nullopt;
            }
            check.modules_.push_back({module, layer});
        } while (words >> module);
        // Reached only by stack lines: blank, comment, pair and branch lines continue earlier and
        // so leave no gap in the numbering.
        ++layer;
    }
    // Done after the last line so that a branch may be written above the module it stands on. A
    // branch cannot serve as a base itself.
    for (const auto& [name, base] : branches) {
        const auto on = std::find_if(check.modules_.begin(), check.modules_.end(),
                                     [&](const Module& m) { return m.path == base && !m.branch; });
        if (on == check.modules_.end()) {
            error = "branch " + name + " stands on " + base + ", which is no module of the stack";
            return std::nullopt;
        }
        // One above its base: on a base of layer 3 the branch gets 4, and so sees the base, the
        // base's neighbours on layer 3 and what lies below.
        check.modules_.push_back({name, on->layer + 1, true});
    }
    if (check.modules_.empty()) {
        error = "the layer table lists no module";
        return std::nullopt;
    }
    return check;
}

// The longest matching module wins, so with both "app" and "app/core" listed, "app/core/X.h"
// belongs to "app/core". The result points into modules_ and lasts only as long as that vector is
// unchanged.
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
    // find expects a file path, so a made-up file name is added. The comparison with the module's
    // own path below then refuses a name that is merely a folder inside a module.
    const Module* a = find(from + "/x");
    const Module* b = find(to + "/x");
    return a && b && a->path == from && b->path == to && !b->branch && b->layer < a->layer;
}

std::vector<std::string> LayerCheck::check(const fs::path& root) const {
    // Group 1 holds a quoted name and group 2 an angle-bracket one; which of them matched decides
    // how resolve searches. Spaces around the # are accepted, while a line that starts with //
    // does not match.
    static const std::regex include(R"re(^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>))re");
    std::vector<std::string> files;
    for (const auto& folder : kCheckedFolders) {
        std::error_code ec;
        if (!fs::is_directory(root / folder, ec)) continue;
        for (auto it = fs::recursive_directory_iterator(root / folder, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            if (it->is_regular_file() && isSource(it->path()))
                files.push_back(fs::relative(it->path(), root).generic_string());
    }
    // Directory iteration has no fixed order; sorting keeps the report the same from run to run
    // and decides which include counts as the first for a class pair.
    std::sort(files.begin(), files.end());
    std::set<std::string> classes;
    for (const auto& file : files) classes.insert(classOf(file));

    std::vector<std::string> problems;
    // Within a module, which class depends on which, with the first include that says so.
    std::map<std::pair<std::string, std::string>, std::string> dependsOn;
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
            const bool quoted = m[1].matched;
            const std::string header = resolve(root, file, quoted ? m[1].str() : m[2].str(), quoted);
            if (header.empty()) continue;
            const std::string where = file + ":" + std::to_string(number);
            const std::string to = moduleOf(header);
            if (to.empty()) {
                problems.push_back(where + ": includes " + header + ", which lies in no module of the layer table");
            } else if (!allows(from, to)) {
                problems.push_back(where + ": " + from + " may not include " + to + " (" + header + ")");
            } else if (to == from && classOf(file) != classOf(header)) {
                // emplace leaves an existing entry alone, so the first place is the one reported.
                // A .cpp including its own header is no dependency, as both stand for one class.
                dependsOn.emplace(std::make_pair(classOf(file), classOf(header)), where);
            }
        }
    }
    // A class pair that depends both ways is one piece split in two, or two pieces that need a
    // third both can hold.
    for (const auto& [edge, where] : dependsOn) {
        const auto& [a, b] = edge;
        // Each mutual pair is in the map twice, as (a, b) and (b, a); only the ordered one goes
        // on, which is also the form kept in allowedPairs_.
        if (a >= b) continue;
        const auto back = dependsOn.find({b, a});
        if (back == dependsOn.end() || allowedPairs_.count(edge)) continue;
        problems.push_back(a + " and " + b + " include each other's headers (" + where + ", " + back->second + ")");
    }
    for (const auto& [a, b] : allowedPairs_) {
        // A pair is judged only when both classes have files in this tree, so a table can also be
        // used on a tree that holds just a few of its classes.
        const bool inTree = classes.count(a) && classes.count(b);
        if (inTree && !(dependsOn.count({a, b}) && dependsOn.count({b, a})))
            problems.push_back("pair " + a + " " + b + " no longer include each other's headers: strike it from the table");
    }
    return problems;
}
