#pragma once

#include "engine/core/Component.h"

// The settings scene's two sets of speed sliders: only one applies on a device (touch gestures
// on a phone or tablet, the mouse and wheel on a desktop). The set for this device's input shows
// at the top; the other one is under a disclosure ("OtherSpeeds") for use on the other kind of
// device. Both panels keep running while folded away (their values are loaded and kept).
class SpeedSettingsLayout : public engine::Component {
public:
    void start() override;
    // Bound to "OtherSpeeds": shows or folds away the other kind of device's set.
    void toggleOtherSpeeds();

    // Whether this device is driven by touch (then the gesture set applies).
    static bool touchInput();
    bool otherShown() const { return otherShown_; }

private:
    void apply();

    bool touch_ = false;
    bool otherShown_ = false;
};
