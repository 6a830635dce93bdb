/*
 * Keeps one chosen plane number in step with the tool's list and shows it in the chips, the slider
 * and the grips. The controls change the tool, and show() reads the result back, so the panel
 * holds no copy of a plane's axis or offset. update() repeats that each frame, which brings in
 * changes made elsewhere. chosen_ counts from 1, with 0 for no plane, so an index into planes() is
 * chosen_ - 1.
 */
#include "app/viewer/tools/SectionPanel.h"

#include <algorithm>
#include <string>
#include <variant>

#include "app/viewer/RuntimeNavigation.h"
#include "app/viewer/tools/SectionHandle.h"
#include "app/viewer/tools/SectionTool.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Theme.h"

using engine::GameObject;

namespace {

std::string numbered(const char* name, std::size_t n) { return std::string(name) + " " + std::to_string(n); }

// A chip or a grip: filled for the plane the panel works on, outlined for the others.
void showChosen(GameObject* o, bool chosen) {
    if (!o) return;
    const engine::Theme& theme = engine::Theme::current();
    if (auto* image = o->getComponent<engine::Image>()) image->color = chosen ? theme.primary : theme.surface;
    // Only direct children are recoloured; text nested deeper keeps its colour.
    for (const auto& child : o->children())
        if (auto* text = child->getComponent<engine::Text>()) text->color = chosen ? theme.onPrimary : theme.primary;
}

}  // namespace

SectionPanel* SectionPanel::current() {
    GameObject* o = GameObject::find("SectionPanel");
    return o ? o->getComponent<SectionPanel>() : nullptr;
}

void SectionPanel::start() {
    if (GameObject* s = GameObject::find("SectionPanel/SectionSlider"))
        if (auto* slider = s->getComponent<engine::Slider>()) {
            slider_ = slider->handle<engine::Slider>();
            // The listener captures this, so its id is kept for onDestroy() to take it off again.
            // The value arrives as a variant, and anything but a float is ignored.
            listener_ = slider->onValueChanged.addListener([this](const engine::OpArg& v) {
                const float* offset = std::get_if<float>(&v);
                if (SectionTool* tool = SectionTool::ofMainCamera(); tool && offset && chosen_ > 0) tool->move(chosen_, *offset);
            });
        }
}

void SectionPanel::onDestroy() {
    // The slider may be gone before the panel, hence the look through the handle; a listener_ of
    // -1 means start() found no slider to listen to.
    if (engine::Slider* slider = slider_.get(); slider && listener_ >= 0) slider->onValueChanged.removeListener(listener_);
}

bool SectionPanel::isOpen() const {
    const auto* canvas = gameObject().getComponent<engine::Canvas>();
    // The canvas's enabled flag is the only record of being open. Closing leaves the planes and
    // chosen_ as they are.
    return canvas && canvas->enabled();
}

void SectionPanel::open() {
    if (auto* canvas = gameObject().getComponent<engine::Canvas>()) canvas->setEnabled(true);
    // One tool panel beside the tray at a time: they share the place.
    if (GameObject* explode = GameObject::find("ExplodePanel")) explode->setActive(false);
    show();
}

void SectionPanel::close() {
    if (auto* canvas = gameObject().getComponent<engine::Canvas>()) canvas->setEnabled(false);
}

void SectionPanel::addPlane() {
    SectionTool* tool = SectionTool::ofMainCamera();
    if (!tool) return;
    if (tool->planes().size() >= SectionTool::kMaxPlanes) {
        engine::Log::line("[SectionPanel] Three planes stand already: none added");
        if (GameObject* overlay = GameObject::find("Overlay"))
            if (auto* navigation = overlay->getComponent<RuntimeNavigation>()) navigation->showToast({"viewer.threePlanesAtMost", {}});
        // With chosen_ at 0, when planes were added without the panel, choose() does nothing and
        // the show() inside open() clamps it to 1.
        choose(static_cast<int>(chosen_));
        open();
        return;
    }
    // Nothing is added while no model is shown (still loading).
    if (const auto number = tool->addFacingCamera()) {
        // Set before open(), whose show() then marks the new plane's chip and loads its offset
        // into the slider.
        chosen_ = *number;
        open();
    }
}

void SectionPanel::choose(int number) {
    const SectionTool* tool = SectionTool::ofMainCamera();
    // The test for below 1 comes before the cast because 0 would pass the size comparison and
    // leave chosen_ at 0 while planes stand.
    if (!tool || number < 1 || static_cast<std::size_t>(number) > tool->planes().size()) return;
    chosen_ = static_cast<std::size_t>(number);
    show();
}

void SectionPanel::nextAxis() {
    if (SectionTool* tool = SectionTool::ofMainCamera(); tool && chosen_ > 0) tool->turn(chosen_);
    show();
}

void SectionPanel::flip() {
    if (SectionTool* tool = SectionTool::ofMainCamera(); tool && chosen_ > 0) tool->flip(chosen_);
}

void SectionPanel::remove() {
    // chosen_ is left for show() to settle: removing plane 1 of 3 keeps 1, now the former plane 2,
    // while removing plane 3 of 3 clamps it to 2.
    if (SectionTool* tool = SectionTool::ofMainCamera(); tool && chosen_ > 0) tool->remove(chosen_);
    show();
}

// The panel and the grips follow the tool: a reset, a script, another control.
void SectionPanel::show() {
    const SectionTool* tool = SectionTool::ofMainCamera();
    const std::size_t count = tool ? tool->planes().size() : 0;
    // Zero planes is handled apart because std::clamp needs its lower bound not above its upper
    // one, and 1 to 0 would break that.
    chosen_ = count == 0 ? 0 : std::clamp<std::size_t>(chosen_, 1, count);
    if (count == 0) close();
    for (std::size_t n = 1; n <= SectionTool::kMaxPlanes; ++n)
        for (const auto& child : gameObject().children())
            if (child->name() == numbered("SectionChip", n)) {
                child->setActive(n <= count);
                showChosen(child.get(), n == chosen_);
            }
    engine::Slider* slider = slider_.get();
    // A chosen_ above 0 means count was above 0, so tool is not null below this line.
    if (!slider || chosen_ == 0) return;
    const SectionTool::Plane& plane = tool->planes()[chosen_ - 1];
    if (const auto extent = tool->range(plane.axis)) {
        slider->minValue = extent->x;
        slider->maxValue = std::max(extent->y, extent->x + 1e-6f);
        // The plane's offset wins over the slider's value. Writing it without notifying keeps the
        // listener from sending it back to the tool as a move.
        if (slider->value() != plane.offset) slider->setValueWithoutNotify(plane.offset);
    }
}

void SectionPanel::placeHandles() const {
    const SectionTool* tool = SectionTool::ofMainCamera();
    const engine::Camera* camera = engine::Camera::main();
    GameObject* container = GameObject::find("SectionHandles");
    if (!container) return;
    const auto* rect = container->getComponent<engine::RectTransform>();
    const engine::Canvas* canvas = rect ? rect->rootCanvas() : nullptr;
    const float scale = canvas && canvas->scaleFactor() > 0.0f ? canvas->scaleFactor() : 1.0f;
    const glm::vec2 origin = rect ? rect->screenRect().min : glm::vec2(0.0f);
    const glm::vec2 screen = engine::Camera::screenSize();
    for (const auto& child : container->children()) {
        auto* grip = child.get();
        const auto* h = grip->getComponent<SectionHandle>();
        std::optional<glm::vec2> at;
        if (tool && camera && h)
            if (const auto where = tool->handle(static_cast<std::size_t>(h->number))) {
                const glm::vec3 s = camera->worldToScreenPoint(where->centre, screen);
                // A centre behind the camera would still project to some pixel, so only positive
                // depth counts. Pixels become canvas units: (500, 300) with origin (100, 100) and
                // scale 2 gives (200, 100).
                if (s.z > 0.0f) at = (glm::vec2(s) - origin) / scale;
            }
        // A grip whose plane does not stand, or whose centre is out of view depth, is hidden here.
        grip->setActive(at.has_value());
        if (!at) continue;
        grip->getComponent<engine::RectTransform>()->anchoredPosition = *at;
        showChosen(grip, h && static_cast<std::size_t>(h->number) == chosen_);
    }
}

void SectionPanel::update() {
    // A grip pressed picks its plane for the panel.
    if (GameObject* container = GameObject::find("SectionHandles"))
        for (const auto& child : container->children())
            if (const auto* h = child->getComponent<SectionHandle>(); h && h->isPressed()) chosen_ = static_cast<std::size_t>(h->number);
    // The order matters: the pressed grip sets chosen_, show() clamps it to the planes that stand,
    // and placeHandles() colours the grips by the settled number.
    show();
    placeHandles();
}
