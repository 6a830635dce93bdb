#pragma once

namespace engine {

// Registers MeshCollider for scene files. Call once at start-up (again is harmless).
void registerPhysicsComponents();

}  // namespace engine
