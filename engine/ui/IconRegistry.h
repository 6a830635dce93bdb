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

    static void add(const std::string& name, Strokes strokes);  // replaces one of that name
    static bool known(const std::string& name);
    // Nothing for a name nobody registered.
    static void draw(const std::string& name, const IconPen& pen);
};

}  // namespace engine
