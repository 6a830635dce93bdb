#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/EngineModule.h"
#include "engine/core/Platform.h"
#include "engine/core/Handle.h"
#include "engine/ui/DrawnText.h"

namespace engine {

class Scene;

class GameObject;
class Component;
class Platform;
class RenderModule;
class Selectable;
class UiPainter;
struct InputState;

// The UI's part of the frame. Before the updates it turns this frame's input snapshot into
// widget actions (presses, clicks, drags, selection, typing), so widgets behave the same on
// every backend, headless included. With a render module it draws every canvas after the 3D
// pass (Dear ImGui draw lists on our own GL code), 3D content under UI elements included.
class UiModule : public EngineModule {
public:
    // Registers the UI component types; render may be nullptr (no drawing, as on headless).
    explicit UiModule(Platform& platform, RenderModule* render = nullptr);
    ~UiModule() override;
    UiModule(const UiModule&) = delete;
    UiModule& operator=(const UiModule&) = delete;

    static UiModule* current();

    void sceneLoaded() override;
    void beforeUpdates() override;
    // A lost GL context takes the UI's GPU objects with it: they are made again on the next paint.
    void lifecycle(LifecycleEvent event) override;

    // Automation. The centre in screen pixels (bottom-left origin) of an active object: a UI
    // element's rectangle, or else the box around the active renderers of its subtree: as drawn
    // in the UI for 3D content under a UI element, else as the main camera ("Main Camera") sees
    // it (nullopt when inactive, behind the camera, or neither).
    static std::optional<glm::vec2> screenCenterOf(const GameObject& object);
    // The text an object shows: its Text, its InputField's shown text (masked for passwords),
    // or else the first active Text below it; nullopt when there is none.
    static std::optional<std::string> displayedText(const GameObject& object);
    // Vertices the last painted frame sent to be drawn (0 without drawing).
    std::size_t lastDrawnVertices() const;
    // The text labels the last painted frame drew, with their lines as shown (empty without drawing).
    const std::vector<DrawnText>& drawnTexts() const;
    // The full text of a cut label shown over it: after the mouse rests on the label (desktop) or
    // a finger holds it (touch) for kTooltipDelay; empty when none shows.
    const std::string& tooltip() const { return tooltip_; }
    static constexpr double kTooltipDelay = 0.5;

private:
    void pointerDown(glm::vec2 p);
    void pointerDrag(glm::vec2 p);
    void pointerUp(glm::vec2 p);
    void paint(glm::ivec2 size);
    // Tells the platform where the edited field is and lifts its canvas above the keyboard.
    void followEditedField();
    // The keyboard's share: Tab and Shift+Tab move the focus, Enter and Space activate the
    // focused control, Escape leaves an edited field. wasEditing: a field was being edited when
    // the frame's keys came, so they were its own.
    void keyboard(const InputState& input, bool wasEditing);
    // Shows or takes away the tooltip for where the pointer rests now.
    void followResting(const InputState& input);
    // After a change of language: every catalogue text of the scene in the new one.
    void relabel(Scene& scene);

    Platform& platform_;
    RenderModule* render_;
    std::unique_ptr<UiPainter> painter_;
    bool painterFailed_ = false;
    std::weak_ptr<Component> pressed_;
    std::weak_ptr<Component> scroll_;  // the list under the press, which a drag may scroll
    glm::vec2 pressAt_{0.0f};
    glm::vec2 lastAt_{0.0f};
    bool scrolling_ = false;
    std::weak_ptr<Component> lifted_;  // the canvas lifted above the keyboard
    glm::vec2 restAt_{-1.0f};
    double restSince_ = 0.0;
    bool restHeld_ = false;
    std::string tooltip_;
    bool tooltipInPress_ = false;  // the press showed a tooltip: its release is no click
    std::uint64_t labelledIn_ = 0;  // the catalogue generation the scene's texts are in
};

}  // namespace engine
