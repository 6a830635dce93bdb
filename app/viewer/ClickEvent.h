#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include "app/viewer/ViewReplaced.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"

namespace engine {
class Text;
}

// Taking the machine apart by tapping (a press and release without moving, see PointerGesture:
// drags and pinches never select). A tap selects one group among the children of the
// displayed model's root (the level): the group is highlighted (its meshes drawn flat with
// "Unlit/Color"), named in the info panel "InfoCanvas", and can be isolated (shown alone, so the
// next tap selects one level deeper) or hidden; both store a memento, so both can be undone.
// Also shows a search result alone (setParentsSearch).
//
// The selection references point into the displayed model; once the viewer controller replaces
// that model they count as none (see isLive).
class ClickEvent : public engine::Component, public ViewReplaced {
public:
    std::int32_t fingerID = 0;  // the pointer whose position is tested against the UI
    std::vector<engine::Handle<engine::GameObject>> highlightedParts;  // meshes now drawn with the highlight
    std::int32_t parentCount = 1;         // depth + 1 of the level's root
    std::int32_t correctParentCount = 2;  // depth + 1 of the selectable groups
    engine::Handle<engine::GameObject> correctParent;      // the selection
    engine::Handle<engine::GameObject> parent;             // the level's root
    engine::Handle<engine::GameObject> origin;             // what the last tap hit
    engine::Handle<engine::GameObject> correctBasketItem;  // the last selected group without a mesh of its own
    engine::Handle<engine::GameObject> isolateBtn;         // "SelectBtn"
    engine::Handle<engine::GameObject> hideBtn;            // "HideBtn"
    engine::Handle<engine::Text> part;                     // the label "Part"
    engine::Handle<engine::GameObject> infoCanvas;         // "InfoCanvas"
    engine::Handle<engine::GameObject> addToBasketBtn;     // the card's "AddToBasket"

    void start() override;
    void update() override;
    // The highlight lives on the model's own renderers, which the next view shows again.
    void viewReplacing() override { deselectParts(); }

    void setParents(engine::Transform& clicked);
    void deselectParts();
    void setInfoCanvas();
    static std::int32_t countParents(const engine::Transform& child);
    void hideParts(bool scriptCall);
    void hideThisPart();
    void setButtonVisibility(bool forceHideIsolateBtn, bool ForceHideHideBtn);
    static bool noChildren(const std::vector<engine::Transform*>& list);
    // The components of type T of GO's direct children, in child order (children without one left out).
    template <class T>
    static std::vector<T*> GetComponentsInDirectChildren(engine::Transform& GO);
    void setParentsSearch(engine::GameObject& f);
    void hideInfoCanvas();
    // Back to the framed three-quarter view of what is shown (Fit, a double tap into space).
    void fitView();
    // Flies the view to frame the selection (the card's "FocusButton", a double tap on a part).
    void focusSelection();
    // Selects the part as a tap on it does, then focuses; false when nothing could be selected.
    bool focusOn(engine::GameObject& target);
    // Shows the selection's own size on the card ("SizeButton"): its box along its own axes.
    void showSize();
    // The current basket item (a group of the displayed model that is on screen), or nullptr.
    engine::GameObject* getBasketItemPart() const;
    void updateParentCounts(std::int32_t newParentCount, std::int32_t newCorrectParentCount);

    // The info panel's display switch (see InfoCanvasDisplay).
    static void switchInfoCanvas(engine::GameObject* infoCanvas, bool on);
    static bool infoCanvasShown(const engine::GameObject& infoCanvas);

    // The ClickEvent of "Main Camera", or nullptr.
    static ClickEvent* ofMainCamera();

private:
    // Selects a search result, the one child of the level it was shown in.
    void selectFound(engine::GameObject& level, engine::GameObject& found);
    // Shows the card's basket button only while the card names the basket item.
    void showBasketButton();
    // The selection walk with the level's root at depth levelCount - 1 and the selectable groups
    // at depth groupCount - 1.
    void evaluate(engine::GameObject& clicked, std::int32_t levelCount, std::int32_t groupCount);
    // The object, while it belongs to the displayed model and was taken in the view now on
    // screen (shownIn: RuntimeController::displayGeneration then), else nullptr.
    static engine::GameObject* isLive(const engine::Handle<engine::GameObject>& h, std::uint64_t shownIn);
    void switchInfoCanvas(bool on) const { switchInfoCanvas(infoCanvas.get(), on); }
    engine::Text* sizeLabel() const;
    static void showOrHide(engine::GameObject* button, bool visible);

    std::uint64_t selectionShownIn_ = 0;   // the view in which correctParent was taken
    std::uint64_t basketItemShownIn_ = 0;  // the view in which correctBasketItem was taken
};

template <class T>
std::vector<T*> ClickEvent::GetComponentsInDirectChildren(engine::Transform& GO) {
    std::vector<T*> out;
    const auto& children = GO.gameObject().children();
    out.reserve(children.size());
    for (const auto& child : children) {
        if constexpr (std::is_same_v<T, engine::Transform>) {
            out.push_back(&child->transform());
        } else if (T* c = child->template getComponent<T>()) {
            out.push_back(c);
        }
    }
    return out;
}
