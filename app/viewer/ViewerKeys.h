#pragma once

#include "engine/core/Component.h"

// The viewer's keyboard on a desktop: F or Home brings back the framed view of what is shown
// (as the Fit control does), + and - (= and the keypad's too) zoom one notch in and out, the
// arrows orbit as a drag that way would. While a text field is being edited the keys are the
// field's (the search field's arrows walk its suggestions); while a dialog lies across the view
// they move nothing, as a drag on it does not.
class ViewerKeys : public engine::Component {
public:
    void update() override;
};
