#include "engine/ui/UiModule.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderModule.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/FocusNavigator.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Messages.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Theme.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiComponents.h"
#include "engine/ui/UiPainter.h"
#include "engine/ui/UiRaycaster.h"

namespace engine {
namespace {

// The module constructed last; its destructor clears this only if no newer one has taken over.
UiModule* s_current = nullptr;

// Checks each object's own active flag on the way down, so an inactive object cuts off its whole
// subtree. Parents of the starting object are not looked at.
void collectBounds(const GameObject& o, Bounds& b) {
    if (!o.activeSelf()) return;
    for (auto* r : o.getComponents<MeshRenderer>())
        if (r->enabled()) b.encapsulate(r->bounds());
    for (const auto& c : o.children()) collectBounds(*c, b);
}

// Depth first: an object's own Text wins over its children's, and an earlier child's subtree is
// finished before the next child.
const Text* firstText(const GameObject& o) {
    if (!o.activeSelf()) return nullptr;
    if (auto* t = o.getComponent<Text>(); t && t->enabled()) return t;
    for (const auto& c : o.children())
        if (const Text* t = firstText(*c)) return t;
    return nullptr;
}

}  // namespace

UiModule::UiModule(Platform& platform, RenderModule* render) : platform_(platform), render_(render) {
    s_current = this;
    registerUiComponents();
    if (render_) {
        // The callback captures this, which is why the destructor has to take it out again.
        render_->setOverlay([this](glm::ivec2 size) { paint(size); });
        // Canvases are drawn here, 3D content under them included; the 3D pass leaves them out.
        render_->setSkipSubtree([](const GameObject& o) { return o.getComponent<Canvas>() != nullptr; });
    }
}

UiModule::~UiModule() {
    if (render_) {
        render_->setOverlay(nullptr);
        render_->setSkipSubtree(nullptr);
    }
    if (s_current == this) s_current = nullptr;
}

UiModule* UiModule::current() { return s_current; }

void UiModule::sceneLoaded() {
    pressed_.reset();
    scroll_.reset();
    scrolling_ = false;
    tooltip_.clear();
    tooltipInPress_ = false;
    EventSystem::reset();
    FocusNavigator::setRingShown(false);
}

void UiModule::pointerDown(glm::vec2 p) {
    Selectable* target = UiRaycaster::selectableAt(p);
    if (target && !target->isInteractable()) target = nullptr;
    // A press in a list may turn into scrolling it; a slider's own drag never does.
    ScrollRect* list = dynamic_cast<Slider*>(target) ? nullptr : UiRaycaster::scrollRectAt(p);
    scroll_ = list ? list->weak_from_this() : std::weak_ptr<Component>();
    scrolling_ = false;
    pressAt_ = lastAt_ = p;
    tooltipInPress_ = false;
    // A press selects its control, or clears the selection (ending an edit) when it hits none.
    EventSystem::setSelected(target ? &target->gameObject() : nullptr);
    if (!target) return;
    pressed_ = target->weak_from_this();
    target->pointerDown(p);
}

void UiModule::pointerDrag(glm::vec2 p) {
    auto list = std::static_pointer_cast<ScrollRect>(scroll_.lock());
    if (list && !scrolling_) {
        auto* rect = list->gameObject().getComponent<RectTransform>();
        // The threshold is in canvas units and the pointer in pixels: 10 units at scale 2 means 20
        // pixels.
        float threshold = list->dragThreshold * (rect ? rect->scaleFactor() : 1.0f);
        if (glm::length(p - pressAt_) > threshold) {
            // The list takes the gesture: the pressed control lets go without a click.
            scrolling_ = true;
            if (auto held = pressed_.lock()) static_cast<Selectable*>(held.get())->pointerUp(p);
            pressed_.reset();
        }
    }
    if (scrolling_) {
        // lastAt_ still holds the press position when scrolling starts, so the first step makes up
        // the distance spent reaching the threshold. If the list has been destroyed, the rest of
        // the drag is swallowed.
        if (list) list->scrollByPixels(p - lastAt_);
        lastAt_ = p;
        return;
    }
    if (auto held = pressed_.lock()) static_cast<Selectable*>(held.get())->pointerDrag(p);
}

void UiModule::pointerUp(glm::vec2 p) {
    scroll_.reset();
    scrolling_ = false;
    auto held = pressed_.lock();
    pressed_.reset();
    auto* target = static_cast<Selectable*>(held.get());
    if (!target) return;
    target->pointerUp(p);
    // A click needs the release on the same control that took the press; a press held to read a
    // cut name is no tap.
    if (UiRaycaster::selectableAt(p) == target && target->isInteractable() && !tooltipInPress_) target->click();
}

void UiModule::lifecycle(LifecycleEvent event) {
    if (event != LifecycleEvent::ContextLost) return;
    // The old names are gone with their context; deleting them in the new one frees nothing.
    painter_.reset();
    // Cleared so that a new context gets a fresh attempt after an earlier failure.
    painterFailed_ = false;
}

void UiModule::followEditedField() {
    GameObject* selected = EventSystem::selectedObject();
    auto* field = selected ? selected->getComponent<InputField>() : nullptr;
    auto* rect = selected ? selected->getComponent<RectTransform>() : nullptr;
    Canvas* canvas = rect ? rect->rootCanvas() : nullptr;
    auto previous = std::static_pointer_cast<Canvas>(lifted_.lock());
    if (previous && previous.get() != canvas) previous->screenOffset = glm::vec2(0.0f);
    if (!field || !field->isFocused() || !canvas) {
        if (canvas) canvas->screenOffset = glm::vec2(0.0f);
        lifted_.reset();
        return;
    }
    lifted_ = canvas->weak_from_this();
    // Where the field would be unlifted, and how far up it must go to clear the keyboard.
    UiRect r = rect->screenRect();
    r.min -= canvas->screenOffset;
    r.max -= canvas->screenOffset;
    const float margin = Theme::current().controlSpacing * canvas->scaleFactor();
    const float keyboard = platform_.keyboardHeight();
    float lift = keyboard > 0.0f ? std::max(0.0f, keyboard + margin - r.min.y) : 0.0f;
    lift = std::min(lift, std::max(0.0f, Canvas::screenSize().y - margin - r.max.y + lift));  // never past the top
    canvas->screenOffset = glm::vec2(0.0f, lift);
    platform_.setTextInputArea(r.min + canvas->screenOffset, r.max + canvas->screenOffset, field->keyboardType());
}

void UiModule::relabel(Scene& scene) {
    const std::uint64_t now = Messages::shared().generation();
    if (now == labelledIn_) return;
    labelledIn_ = now;
    for (const auto& root : scene.roots())
        for (Text* t : root->getComponentsInChildren<Text>(true)) t->refresh();
}

void UiModule::beforeUpdates() {
    relabel(Engine::current().scene());
    const InputState& input = Input::state();
    for (const GuiEvent& e : input.events) {
        if (e.type == GuiEventType::ScrollWheel) {
            // Away from the user shows what lies above, as a drag downwards would.
            if (ScrollRect* list = UiRaycaster::scrollRectAt(e.mousePosition)) {
                auto* rect = list->gameObject().getComponent<RectTransform>();
                float scale = rect ? rect->scaleFactor() : 1.0f;
                list->scrollByPixels(glm::vec2(0.0f, -e.delta.y * list->scrollSensitivity * scale));
            }
            continue;
        }
        if (e.button != 0) continue;
        switch (e.type) {
            case GuiEventType::MouseDown:
                FocusNavigator::setRingShown(false);  // a tap needs no ring
                pointerDown(e.mousePosition);
                break;
            case GuiEventType::MouseDrag: pointerDrag(e.mousePosition); break;
            case GuiEventType::MouseUp: pointerUp(e.mousePosition); break;
            default: break;
        }
    }
    GameObject* selected = EventSystem::selectedObject();
    Selectable* s = selected ? selected->getComponent<Selectable>() : nullptr;
    auto* field = dynamic_cast<InputField*>(s);
    const bool editing = field && field->isFocused();
    // An edited field takes typing, its editing keys, Enter and (where it closes something) Escape first.
    if (s) s->selectedInput(input);
    keyboard(input, editing);
    followEditedField();
    followResting(input);
}

void UiModule::keyboard(const InputState& input, bool wasEditing) {
    GameObject* selected = EventSystem::selectedObject();
    auto* field = selected ? selected->getComponent<InputField>() : nullptr;
    // Escape in a field being edited leaves the field (the focus stays on it) before it goes back.
    if (field && field->isFocused() && Input::backKeyDown()) {
        Input::useBackKey();
        field->deactivateInputField();
        FocusNavigator::setRingShown(true);
    }
    for (Key k : input.keys) {
        if (k == Key::Tab || k == Key::BackTab) {
            FocusNavigator::move(k == Key::Tab);
            continue;
        }
        if (wasEditing || (k != Key::Enter && k != Key::Space)) continue;  // the field had them
        selected = EventSystem::selectedObject();
        auto* s = selected ? selected->getComponent<Selectable>() : nullptr;
        if (!s || !s->isInteractable()) continue;
        FocusNavigator::setRingShown(true);
        // Enter activates any control as a tap does (a field starts editing); Space presses
        // buttons and switches only.
        if (auto* f = dynamic_cast<InputField*>(s)) {
            if (k == Key::Enter) f->activateInputField();
        } else if (k == Key::Enter || dynamic_cast<Button*>(s) || dynamic_cast<Toggle*>(s)) {
            s->click();
        }
    }
}

void UiModule::followResting(const InputState& input) {
    // A finger that holds still, or a mouse that rests, for the delay; moving or lifting starts over.
    const bool touch = Input::touchDevice() || !input.touches.empty();
    const bool held = input.held[0];
    const float still = 12.0f;  // pixels a resting hand may wander
    if (glm::length(input.pointer - restAt_) > still || held != restHeld_) {
        restAt_ = input.pointer;
        restSince_ = Time::time();
        restHeld_ = held;
        tooltip_.clear();
    }
    if (!painter_ || !tooltip_.empty() || Time::time() - restSince_ < kTooltipDelay || (touch && !held)) {
        if (painter_) painter_->setTooltip(tooltip_, restAt_);
        return;
    }
    const auto& texts = painter_->drawnTexts();
    for (auto it = texts.rbegin(); it != texts.rend(); ++it)  // the topmost label first
        if (it->cut && it->box.contains(restAt_)) {
            tooltip_ = it->text->text;
            tooltipInPress_ = held;
            break;
        }
    painter_->setTooltip(tooltip_, restAt_);
}

void UiModule::paint(glm::ivec2 size) {
    relabel(Engine::current().scene());
    if (painterFailed_ || !render_ || !render_->gl()) return;
    if (!painter_) {
        painter_ = std::make_unique<UiPainter>(*render_->gl());
        if (!painter_->init()) {
            Log::line("[UI] The UI cannot be drawn on this GL; controls still work.");
            painter_.reset();
            painterFailed_ = true;
            return;
        }
    }
    painter_->paint(size);
}

std::size_t UiModule::lastDrawnVertices() const { return painter_ ? painter_->lastVertexCount() : 0; }

const std::vector<DrawnText>& UiModule::drawnTexts() const {
    static const std::vector<DrawnText> none;
    return painter_ ? painter_->drawnTexts() : none;
}

std::optional<glm::vec2> UiModule::screenCenterOf(const GameObject& object) {
    if (!object.activeInHierarchy()) return std::nullopt;
    if (auto* rect = object.getComponent<RectTransform>()) return rect->screenRect().center();
    Bounds b;
    collectBounds(object, b);
    if (b.empty()) return std::nullopt;
    // Tested before the camera, since content under a UI element is placed by the canvas and not
    // by the 3D view.
    if (const RectTransform* anchor = RectTransform::above(object))  // 3D content drawn in UI space
        return glm::vec2(anchor->contentToScreen() * glm::vec4(b.center(), 1.0f));
    Camera* cam = Camera::main();
    if (b.empty() || !cam) return std::nullopt;
    glm::vec3 s = cam->worldToScreenPoint(b.center());
    // A point behind the camera still projects to x and y values, but they mean nothing on screen.
    if (s.z <= 0.0f) return std::nullopt;
    return glm::vec2(s);
}

std::optional<std::string> UiModule::displayedText(const GameObject& object) {
    // The object's own components are asked first, whether enabled or not. The input field comes
    // before the search below it, which could find its placeholder instead.
    if (auto* t = object.getComponent<Text>()) return t->text;
    if (auto* f = object.getComponent<InputField>()) return f->shownText();
    if (const Text* t = firstText(object)) return t->text;
    return std::nullopt;
}

}  // namespace engine
