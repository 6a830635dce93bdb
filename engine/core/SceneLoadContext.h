#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

class GameObject;

// What a field reader may ask while a scene or template file is read: references to other
// objects are resolved once every object of the file exists.
class SceneLoadContext {
public:
    explicit SceneLoadContext(std::string file) : file_(std::move(file)) {}

    const std::string& file() const { return file_; }
    // Runs after all objects of the file exist (for object references).
    void defer(std::function<void()> step) { deferred_.push_back(std::move(step)); }
    // An object of this file by path from one of its roots ("Canvas/Panel"), or anywhere in the
    // running scene by name or path; inactive objects are found too.
    GameObject* resolve(const std::string& path) const;
    void addRoot(GameObject* root) { roots_.push_back(root); }
    void runDeferred();

    // Records a load error naming the file and the object; the loader reports them all.
    void error(const std::string& object, const std::string& message);
    const std::vector<std::string>& errors() const { return errors_; }

private:
    std::string file_;
    std::vector<GameObject*> roots_;
    std::vector<std::function<void()>> deferred_;
    std::vector<std::string> errors_;
};

}  // namespace engine
