#include "engine/ui/Icon.h"

#include <algorithm>
#include <array>

namespace engine {

bool Icon::known(const std::string& name) {
    static const std::array<const char*, 24> names = {"eye",   "eyeClosed", "search",  "undo",     "reset",   "basket",
                                                      "help",  "back",      "close",   "phone",    "plus",    "minus",
                                                      "check", "spinner",   "machine", "settings", "isolate", "tree",
                                                      "home",  "fit",       "measure", "explode",  "focus",   "size"};
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}

}  // namespace engine
