#include "engine/ui/IconRegistry.h"

#include <unordered_map>
#include <utility>

namespace engine {
namespace {

std::unordered_map<std::string, IconRegistry::Strokes>& icons() {
    static std::unordered_map<std::string, IconRegistry::Strokes> map;
    return map;
}

}  // namespace

void IconRegistry::add(const std::string& name, Strokes strokes) { icons()[name] = std::move(strokes); }

bool IconRegistry::known(const std::string& name) { return icons().count(name) != 0; }

void IconRegistry::draw(const std::string& name, const IconPen& pen) {
    auto it = icons().find(name);
    if (it != icons().end()) it->second(pen);
}

}  // namespace engine
