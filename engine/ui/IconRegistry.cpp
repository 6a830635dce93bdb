#include "engine/ui/IconRegistry.h"

#include <unordered_map>
#include <utility>

namespace engine {
namespace {

struct Entry {
    IconRegistry::Strokes strokes;
    std::string meaningKey;
};

std::unordered_map<std::string, Entry>& icons() {
    static std::unordered_map<std::string, Entry> map;
    return map;
}

}  // namespace

void IconRegistry::add(const std::string& name, Strokes strokes, std::string meaningKey) {
    icons()[name] = Entry{std::move(strokes), std::move(meaningKey)};
}

bool IconRegistry::known(const std::string& name) { return icons().count(name) != 0; }

void IconRegistry::draw(const std::string& name, const IconPen& pen) {
    auto it = icons().find(name);
    if (it != icons().end() && it->second.strokes) it->second.strokes(pen);
}

std::string IconRegistry::meaningKey(const std::string& name) {
    auto it = icons().find(name);
    return it == icons().end() ? std::string() : it->second.meaningKey;
}

}  // namespace engine
