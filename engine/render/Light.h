#pragma once

#include "engine/core/Component.h"
#include "engine/core/LiveSet.h"
#include "engine/render/Color.h"

namespace engine {

// A directional light shining along the object's +Z. The first active light of the scene lights
// every "Standard" material; its ambient colour sets the strength and tint of the renderer's
// studio environment (the default gives it full strength), which lights every side softly.
class Light : public Component, public LiveSet<Light> {
public:
    Color color = Color::hex(0xFFFFFF);
    float intensity = 1.0f;
    Color ambientColor = Color::rgb8(110, 110, 115);
    // On: the light's rotation counts from the camera that draws, not from the world, so the
    // light turns with an orbiting camera and the side in view is never in the dark. With the
    // camera unturned both are the same.
    bool followCamera = true;

    // The first active, enabled light of the running scene, or nullptr.
    static Light* main();
};

}  // namespace engine
