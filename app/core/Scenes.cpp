/*
 * Finds a scene's row, name or enumerator by walking kScenes; an unmatched value gives None's row
 * or its number as text, an unmatched name gives None.
 */
#include "app/core/Scenes.h"

const SceneRow& sceneRow(Scenes scene) {
    for (const SceneRow& row : kScenes)
        if (row.scene == scene) return row;
    return kScenes[0];
}

std::string sceneName(Scenes scene) {
    for (const SceneRow& row : kScenes)
        if (row.scene == scene) return row.name;
    return std::to_string(static_cast<std::int32_t>(scene));
}

Scenes sceneNamed(const std::string& name) {
    for (const SceneRow& row : kScenes)
        if (row.scene != Scenes::None && name == row.name) return row.scene;
    return Scenes::None;
}
