#pragma once

#include <cstddef>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class GameObject;
class Slider;
}  // namespace engine

// The section planes' controls. "SectionButton" in the tools tray adds a plane facing the
// camera's nearest axis through the shown model's centre (addPlane) and opens this panel
// ("SectionPanel", beside the tray) on it; with three planes standing it adds none and says
// why. The panel works on one plane at a time, picked with the chips "SectionChip N" (shown
// for the planes that stand): the slider "SectionSlider" moves it along its normal over the
// model's extent, "SectionAxis" turns it to the next axis, "SectionFlip" keeps the other side,
// "SectionRemove" removes it. Each plane's grip "SectionHandle N" (under "SectionHandles") is
// placed where the plane's centre shows. The panel closes with "SectionClose", when the last
// plane goes (a reset removes them all) and when the explode panel opens in its place.
class SectionPanel : public engine::Component {
public:
    void start() override;
    void update() override;
    void onDestroy() override;

    void addPlane();
    void choose(int number);
    void nextAxis();
    void flip();
    void remove();
    void open();
    void close();
    bool isOpen() const;
    std::size_t chosen() const { return chosen_; }

    static SectionPanel* current();

private:
    void show();
    void placeHandles() const;

    std::size_t chosen_ = 0;  // the plane the panel works on, from 1; 0 while none stands
    engine::Handle<engine::Slider> slider_;
    int listener_ = -1;
};
