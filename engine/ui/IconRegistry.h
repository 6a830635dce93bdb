#pragma once

#include <functional>
#include <string>

namespace engine {

class IconPen;

// The line icons an Icon may name: the app registers each one's strokes under its name before its
// first scene; a scene file naming an icon nobody registered is refused.
class IconRegistry {
public:
    using Strokes = std::function<void(const IconPen& pen)>;

    // meaningKey: the catalogue key of what the icon means ("Search", "Close"), which names a
    // control that shows the icon without a text, for screen readers.
    static void add(const std::string& name, Strokes strokes, std::string meaningKey = {});  // replaces one of that name
    static bool known(const std::string& name);
    static std::string meaningKey(const std::string& name);  // empty when it has none
    // Nothing for a name nobody registered.
    static void draw(const std::string& name, const IconPen& pen);
};

}  // namespace engine
