#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

namespace engine {

class GameObject;

// Content by resource path, relative to the assets folder: templates ("prefabs/CenterPoint" is
// assets/prefabs/CenterPoint.json) and, through loaders that modules register, other kinds such as
// materials ("colors/secondary"). Each path is read once and shared afterwards.
class Resources {
public:
    static void setRoot(std::filesystem::path assetsFolder);
    static const std::filesystem::path& root();

    // The template at the path (a detached object, never running), or nullptr with a log line.
    static std::shared_ptr<const GameObject> loadTemplate(std::string_view path);

    template <class T>
    using Loader = std::function<std::shared_ptr<T>(const std::filesystem::path& root, std::string_view path)>;
    template <class T>
    static void registerLoader(Loader<T> loader) {
        registerErased(typeid(T), [loader](const std::filesystem::path& r, std::string_view p) {
            return std::static_pointer_cast<void>(loader(r, p));
        });
    }
    // The resource of type T at the path, or nullptr with a log line.
    template <class T>
    static std::shared_ptr<T> load(std::string_view path) {
        return std::static_pointer_cast<T>(loadErased(typeid(T), path));
    }

    static void clearCache();

private:
    using ErasedLoader = std::function<std::shared_ptr<void>(const std::filesystem::path&, std::string_view)>;
    static void registerErased(std::type_index type, ErasedLoader loader);
    static std::shared_ptr<void> loadErased(std::type_index type, std::string_view path);
};

}  // namespace engine
