#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class GameObject;
class Slider;
}  // namespace engine

// The viewer's tools tray ("ToolsTray", a column of buttons at the screen's left edge): measure
// ("MeasureButton") and explode ("ExplodeButton", which opens the slider "ExplodeSlider", 0 to
// 100%), x-ray ("XrayButton", carried out by the viewer controller) and section planes
// ("SectionButton", carried out by SectionPanel). A tool that is on shows its button filled; on
// a short landscape screen (a phone) the buttons stand two by two. The tools themselves hang on
// "Main Camera" (MeasureTool, ExplodeTool, SectionTool); the tray only switches them and shows
// their state.
class ToolsTray : public engine::Component {
public:
    void start() override;
    void update() override;
    void onDestroy() override;

    void toggleMeasure();
    // Opens the slider (exploding to kOpenAmount when the model is together) or closes it.
    void toggleExplode();

    static constexpr float kOpenAmount = 0.5f;

private:
    static void showOn(engine::GameObject* button, bool on);
    engine::Handle<engine::GameObject> measureButton_, explodeButton_, xrayButton_, sectionButton_, explodePanel_;
    engine::Handle<engine::Slider> slider_;
    float shownPercent_ = -1.0f;  // what the percentage label says (-1: nothing yet)
    int listener_ = -1;
};
