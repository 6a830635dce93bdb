#pragma once

#include "engine/core/Component.h"

// The menu's greeting: names the dealer when the sign-in stored one.
class MenuGreeting : public engine::Component {
public:
    void start() override;
};
