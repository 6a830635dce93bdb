/*
 * Keeps the pointer to the one live registry, claimed by the constructor and cleared by the
 * destructor.
 */
#include "engine/physics/ColliderRegistry.h"

#include <stdexcept>

namespace engine {
namespace {
ColliderRegistry* s_current = nullptr;
}

ColliderRegistry::ColliderRegistry() {
    // Throws before the assignment, so the existing registry stays current.
    if (s_current != nullptr) throw std::logic_error("only one PhysicsModule may exist at a time");
    s_current = this;
}

ColliderRegistry::~ColliderRegistry() {
    if (s_current == this) s_current = nullptr;
}

ColliderRegistry* ColliderRegistry::current() { return s_current; }

}  // namespace engine
