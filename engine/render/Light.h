#pragma once

#include "engine/core/Component.h"
#include "engine/render/Color.h"

namespace engine {

// A directional light shining along the object's +Z. The first active light of the scene lights
// every "Standard" material; its ambient colour fills the unlit sides.
class Light : public Component {
public:
    Color color = Color::hex(0xFFFFFF);
    float intensity = 1.0f;
    Color ambientColor = Color::rgb8(110, 110, 115);

    // The first active, enabled light of the running scene, or nullptr.
    static Light* main();
};

}  // namespace engine
