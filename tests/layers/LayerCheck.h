#pragma once

#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <vector>

// Reads the layer table (layers.txt) and checks every `#include "engine/..."` and
// `#include "app/..."` of a source tree against it.
class LayerCheck {
public:
    // Lines of module paths, bottom first; `#` starts a comment. Empty on a malformed table, with
    // the reason in `error`.
    static std::optional<LayerCheck> parse(std::istream& table, std::string& error);

    // The module a path relative to the tree's root belongs to ("engine/assets/gltf/X.h" ->
    // "engine/assets/gltf"); empty when no module contains it.
    std::string moduleOf(const std::string& relativePath) const;
    // Whether a file of module `from` may include a header of module `to`.
    bool allows(const std::string& from, const std::string& to) const;

    // One line per offending include ("engine/input/Input.cpp:3: engine/input may not include
    // engine/core (engine/core/Time.h)") or per source file outside every module, in path order.
    std::vector<std::string> check(const std::filesystem::path& root) const;

private:
    struct Module {
        std::string path;
        int layer = 0;
    };
    const Module* find(const std::string& relativePath) const;

    std::vector<Module> modules_;
};
