/*
 * Connects the tray's buttons and the explode slider to the viewer's tools. At start the scene
 * objects are looked up by name and kept as handles, and the slider's listener passes changes to
 * the explode tool. From then on update runs the other way, reading each tool's state and
 * colouring the buttons, slider and label to match. Because the tools hold the state, a change
 * made elsewhere also shows here.
 */
#include "app/viewer/tools/ToolsTray.h"

#include <cmath>
#include <string>
#include <variant>

#include "app/viewer/RuntimeController.h"
#include "app/viewer/tools/ExplodeTool.h"
#include "app/viewer/tools/MeasureTool.h"
#include "app/viewer/tools/SectionPanel.h"
#include "app/viewer/tools/SectionTool.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Icon.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Theme.h"

using engine::GameObject;

namespace {

// A name that was not found becomes an empty handle, so the later null checks cover it.
engine::Handle<GameObject> handleOf(GameObject* o) { return o ? o->handle() : engine::Handle<GameObject>(); }

}  // namespace

void ToolsTray::start() {
    measureButton_ = handleOf(GameObject::find("ToolsTray/MeasureButton"));
    explodeButton_ = handleOf(GameObject::find("ToolsTray/ExplodeButton"));
    xrayButton_ = handleOf(GameObject::find("ToolsTray/XrayButton"));
    sectionButton_ = handleOf(GameObject::find("ToolsTray/SectionButton"));
    explodePanel_ = handleOf(GameObject::find("ExplodePanel"));
    if (GameObject* s = GameObject::find("ExplodeSlider"))
        if (auto* slider = s->getComponent<engine::Slider>()) {
            slider_ = slider->handle<engine::Slider>();
            // The listener captures nothing and looks the tool up at each change, so it holds no
            // pointer that could outlive its object.
            listener_ = slider->onValueChanged.addListener([](const engine::OpArg& v) {
                const float* percent = std::get_if<float>(&v);
                if (ExplodeTool* explode = ExplodeTool::ofMainCamera(); explode && percent)
                    explode->setAmount(*percent / 100.0f, false);
            });
        }
    // The panel starts closed; toggleExplode reaches it through the handle kept above.
    if (GameObject* panel = explodePanel_.get()) panel->setActive(false);
}

void ToolsTray::onDestroy() {
    // listener_ stays -1 when no slider was found, and the handle is null once the slider is gone;
    // in both cases nothing is removed.
    if (engine::Slider* slider = slider_.get(); slider && listener_ >= 0)
        slider->onValueChanged.removeListener(listener_);
}

void ToolsTray::toggleMeasure() {
    if (MeasureTool* measure = MeasureTool::ofMainCamera()) measure->toggleMeasuring();
}

void ToolsTray::toggleExplode() {
    GameObject* panel = explodePanel_.get();
    if (!panel) return;
    const bool open = !panel->activeSelf();
    panel->setActive(open);
    if (SectionPanel* section = SectionPanel::current(); section && open) section->close();  // they share the place
    // Only a model with no explosion set is moved to kOpenAmount, so reopening the panel keeps an
    // amount chosen before.
    if (ExplodeTool* explode = ExplodeTool::ofMainCamera(); explode && open && explode->target() <= 0.0f)
        explode->setAmount(kOpenAmount, true);
}

void ToolsTray::showOn(GameObject* button, bool on) {
    if (!button) return;
    if (auto* image = button->getComponent<engine::Image>())
        image->color = on ? engine::Theme::current().primary : engine::Theme::current().surface;
    // The ink is the counterpart of the fill chosen above, so icon and text stand out in both
    // states; only direct children are recoloured.
    const engine::Color ink = on ? engine::Theme::current().onPrimary : engine::Theme::current().primary;
    for (const auto& child : button->children()) {
        if (auto* icon = child->getComponent<engine::Icon>()) icon->color = ink;
        if (auto* text = child->getComponent<engine::Text>()) text->color = ink;
    }
}

void ToolsTray::update() {
    const MeasureTool* measure = MeasureTool::ofMainCamera();
    const ExplodeTool* explode = ExplodeTool::ofMainCamera();
    // A missing tool counts as off, so its button is drawn unfilled.
    showOn(measureButton_.get(), measure && measure->measuring());
    showOn(explodeButton_.get(), explode && explode->target() > 0.0f);
    showOn(xrayButton_.get(), RuntimeController::RC && RuntimeController::RC->xray());
    const SectionTool* section = SectionTool::ofMainCamera();
    showOn(sectionButton_.get(), section && !section->planes().empty());
    if (!explode) return;
    // The slider follows the tool (a reset, a script), without telling it back.
    const float percent = std::round(explode->target() * 100.0f);
    // Comparing whole percents avoids setting the slider every frame: a target of 0.333 gives 33,
    // and the slider is touched only if it stands elsewhere.
    if (engine::Slider* slider = slider_.get(); slider && slider->value() != percent)
        slider->setValueWithoutNotify(percent);
    if (GameObject* label = GameObject::find("ExplodePanel/Percent"))
        if (auto* text = label->getComponent<engine::Text>())
            if (percent != shownPercent_ || text->message().empty()) {
                // The label takes a fraction, so 50 is passed as 0.5; shownPercent_ then keeps the
                // text from being rebuilt until the percentage changes.
                text->show({"common.percent", {{"value", static_cast<double>(percent) / 100.0}}});
                shownPercent_ = percent;
            }
}
