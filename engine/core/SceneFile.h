#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class GameObject;

// Scene and template files: JSON documents of objects with components.
//
//   {"objects": [ OBJECT, ... ]}        a scene: its root objects in order
//   {"object": OBJECT}                  a template: one root
//
//   OBJECT = {"name": "...", "tag": "...", "active": true,
//             "position": [x,y,z], "rotation": [x,y,z] (Euler degrees), "scale": [x,y,z],
//             "template": "prefabs/...",          start from a copy of a template
//             "components": [{"type": "TypeName", "<field>": value, ...}, ...],
//             "overrides": [{"path": "Child/Name", "name": "NewName", "active": false,
//                            "type": "TypeName", "<field>": value}, ...],   (each key optional)
//             "children": [ OBJECT, ... ]}
//
// A component entry whose type the object already has (from its template) sets that component's
// fields instead of adding a second one. An unknown type, field, object or operation is a load
// error naming the file and the object; nothing is silently ignored.
class SceneFile {
public:
    struct Result {
        std::vector<std::shared_ptr<GameObject>> roots;  // detached: no hooks have run
        std::vector<std::string> errors;
        bool ok() const { return errors.empty(); }
    };

    static Result load(const std::filesystem::path& file);
    static Result parse(std::string_view text, const std::string& fileLabel);
};

}  // namespace engine
