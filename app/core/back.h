#pragma once

#include "engine/core/Component.h"

// For back buttons: goes back one scene.
class back : public engine::Component {
public:
    void goBack();
};
