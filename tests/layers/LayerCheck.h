#pragma once

#include <filesystem>
#include <istream>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Reads the layer table (layers.txt) and checks every include of a project header in a source
// tree against it: quoted or angle-bracket, project-relative or relative to the including file.
class LayerCheck {
public:
    // Lines of module paths, bottom first; `#` starts a comment. A line `branch M: N` places module
    // M beside the stack, standing on module N; a line `pair A B` lets classes A and B of one module
    // include each other's headers (a known pair, written down until it is broken). Empty on a malformed table, with the reason in
    // `error`.
    static std::optional<LayerCheck> parse(std::istream& table, std::string& error);

    // The module a path relative to the tree's root belongs to ("engine/assets/gltf/X.h" ->
    // "engine/assets/gltf"); empty when no module contains it.
    std::string moduleOf(const std::string& relativePath) const;
    // Whether a file of module `from` may include a header of module `to`.
    bool allows(const std::string& from, const std::string& to) const;

    // One line per offending include ("engine/input/Input.cpp:3: engine/input may not include
    // engine/core (engine/core/Time.h)"), per source file outside every module and per pair of
    // classes of one module that include each other's headers (and per allowed pair of the tree
    // that no longer does), in path order.
    std::vector<std::string> check(const std::filesystem::path& root) const;

private:
    struct Module {
        std::string path;
        int layer = 0;
        // Beside the stack: it sees the modules below `layer`, and nothing may include it.
        bool branch = false;
    };
    const Module* find(const std::string& relativePath) const;

    std::vector<Module> modules_;
    std::set<std::pair<std::string, std::string>> allowedPairs_;  // first < second
};
