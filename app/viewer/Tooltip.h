#pragma once

#include "engine/core/Component.h"

// A hint for a control on a desktop: while the mouse rests on the control for kDelay seconds, its
// child "Tooltip" shows; it goes when the pointer leaves or a button goes down. Touch devices
// have no hover, so nothing shows there.
class Tooltip : public engine::Component {
public:
    static constexpr float kDelay = 0.5f;

    void start() override;
    void update() override;

private:
    float rested_ = 0.0f;
};
