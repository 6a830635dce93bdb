#pragma once

#include "engine/core/Component.h"

// The viewer's keyboard on a desktop: F or Home brings back the framed view of what is shown
// (as the Fit control does), + and - zoom one notch in and out. While a text field is being
// edited the keys are the field's.
class ViewerKeys : public engine::Component {
public:
    void update() override;
};
