#pragma once

namespace engine {

// Registers MeshRenderer, Camera and Light for scene files, and the loaders of materials
// ("colors/secondary") and pictures ("images/..."). Call once at start-up (again is harmless).
void registerRenderComponents();

}  // namespace engine
