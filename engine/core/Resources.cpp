/*
 * Finds content by path and hands out one shared copy of each success until the cache is cleared.
 * Templates are read through SceneFile and kept by path; other kinds go through the loader
 * registered for their type and are kept by type and path. A failure is logged and returned as
 * nullptr but not remembered, so a later call tries again.
 */
#include "engine/core/Resources.h"

#include <map>
#include <system_error>
#include <unordered_map>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneFile.h"

namespace engine {
namespace {

struct ResourceState {
    std::filesystem::path root = "assets";
    // The transparent comparator lets find() take a string_view without building a string.
    std::map<std::string, std::shared_ptr<const GameObject>, std::less<>> templates;
    std::unordered_map<std::type_index, std::function<std::shared_ptr<void>(const std::filesystem::path&, std::string_view)>> loaders;
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> cache;
};

// Built on first use, so a loader can be registered even while other static objects are still
// being set up.
ResourceState& state() {
    static ResourceState s;
    return s;
}

}  // namespace

// What is cached came from the old folder, so it is dropped; registered loaders stay.
void Resources::setRoot(std::filesystem::path assetsFolder) {
    state().root = std::move(assetsFolder);
    clearCache();
}

const std::filesystem::path& Resources::root() { return state().root; }

std::shared_ptr<const GameObject> Resources::loadTemplate(std::string_view path) {
    auto& s = state();
    if (auto it = s.templates.find(path); it != s.templates.end()) return it->second;
    auto file = s.root / (std::string(path) + ".json");
    std::error_code ec;  // a path too long for the system is no template either
    if (!std::filesystem::exists(file, ec)) {
        Log::line("[Resources] No template at " + std::string(path) + " (" + file.string() + ").");
        return nullptr;
    }
    auto result = SceneFile::load(file);
    for (const auto& e : result.errors) Log::line("[Resources] " + e);
    if (!result.ok() || result.roots.size() != 1) {
        if (result.ok()) Log::line("[Resources] A template holds exactly one object: " + file.string());
        return nullptr;
    }
    std::shared_ptr<const GameObject> tmpl = result.roots.front();
    s.templates.emplace(std::string(path), tmpl);
    return tmpl;
}

void Resources::registerErased(std::type_index type, ErasedLoader loader) { state().loaders[type] = std::move(loader); }

std::shared_ptr<void> Resources::loadErased(std::type_index type, std::string_view path) {
    auto& s = state();
    // The type is part of the key, so one path loaded as two types gives two entries.
    auto key = std::make_pair(type, std::string(path));
    if (auto it = s.cache.find(key); it != s.cache.end()) return it->second;
    auto loader = s.loaders.find(type);
    if (loader == s.loaders.end()) {
        Log::line("[Resources] No loader for the kind of " + std::string(path) + ".");
        return nullptr;
    }
    auto value = loader->second(s.root, path);
    if (!value) {
        Log::line("[Resources] Could not load " + std::string(path) + ".");
        return nullptr;
    }
    s.cache.emplace(std::move(key), value);
    return value;
}

// Callers that still hold a resource keep it; the next load of that path makes a new one.
void Resources::clearCache() {
    state().templates.clear();
    state().cache.clear();
}

}  // namespace engine
