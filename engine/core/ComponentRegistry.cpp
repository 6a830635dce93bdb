/*
 * Keeps one process-wide table of component types, found by name, and a second map from C++ type
 * to that name. Operations are called by text: the component's type name leads to its Type, which
 * is searched for the operation.
 */
#include "engine/core/ComponentRegistry.h"

#include <map>
#include <unordered_map>

#include "engine/core/Log.h"

namespace engine {
namespace {

struct RegistryState {
    // Holding each Type by pointer keeps references from add() valid as the map grows; the
    // transparent comparison lets a string_view be looked up without building a string.
    std::map<std::string, std::unique_ptr<ComponentRegistry::Type>, std::less<>> byName;
    std::unordered_map<std::type_index, std::string> names;
};

// Built on first use, so registering works even during static initialisation.
RegistryState& registry() {
    static RegistryState s;
    return s;
}

}  // namespace

const ComponentRegistry::Field* ComponentRegistry::Type::field(std::string_view n) const {
    for (const auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const ComponentRegistry::Operation* ComponentRegistry::Type::operation(std::string_view n) const {
    for (const auto& o : operations)
        if (o.name == n) return &o;
    return nullptr;
}

ComponentRegistry::Type& ComponentRegistry::add(std::string name, std::type_index type) {
    auto& r = registry();
    auto it = r.byName.find(name);
    if (it != r.byName.end()) {
        // Registering again (a second engine in one process, as tests do) starts the type afresh.
        it->second->fields.clear();
        it->second->operations.clear();
        return *it->second;
    }
    auto t = std::make_unique<Type>();
    t->name = name;
    t->type = type;
    // Has to come before the move of name below, just as ref is taken before t gives up its
    // pointer.
    r.names[type] = name;
    Type& ref = *t;
    r.byName.emplace(std::move(name), std::move(t));
    return ref;
}

const ComponentRegistry::Type* ComponentRegistry::find(std::string_view name) {
    auto& r = registry();
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second.get();
}

const std::string* ComponentRegistry::nameOf(const std::type_info& type) {
    auto& r = registry();
    auto it = r.names.find(std::type_index(type));
    return it == r.names.end() ? nullptr : &it->second;
}

std::shared_ptr<Component> ComponentRegistry::copy(const Component& original) {
    // A component without a copier cannot be copied, and the caller gets null.
    if (!original.copier_) return nullptr;
    return original.copier_(original);
}

bool ComponentRegistry::call(Component& component, std::string_view operation, const OpArg& arg) {
    const Type* type = find(component.typeName());
    const Operation* op = type ? type->operation(operation) : nullptr;
    // An unregistered type and an unknown operation end alike: a log line and false.
    if (!op) {
        Log::line("[ComponentRegistry] " + component.typeName() + " has no operation " + std::string(operation) + ".");
        return false;
    }
    op->call(component, arg);
    return true;
}

}  // namespace engine
