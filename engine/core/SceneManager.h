#pragma once

#include <string>

namespace engine {

// Scene changes for components: a load takes effect at the start of the next frame.
class SceneManager {
public:
    static void loadScene(const std::string& name);
    static std::string activeSceneName();
    static bool sceneExists(const std::string& name);
};

}  // namespace engine
