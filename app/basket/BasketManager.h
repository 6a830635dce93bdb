#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/basket/BasketItem.h"
#include "engine/core/Component.h"

namespace MachineList {
class Machine;
}

namespace engine {
class GameObject;
}

// The basket: the parts picked in the viewer, one line per (machine, part name), in memory only.
// One instance for the whole run (BM), kept across scene changes; a later scene's copy destroys
// itself. In the basket scene the lines are drawn as rows with a 3D preview each.
class BasketManager : public engine::Component {
public:
    static inline BasketManager* BM = nullptr;

    // Ordered by machine name (culture-aware, stable). Callers may empty it in place; a line that
    // leaves the list releases its hidden copy.
    std::vector<std::shared_ptr<BasketItem>> Items;
    std::shared_ptr<const engine::GameObject> basketItemTemplate;  // "prefabs/UI/BasketListItem"

    void awake() override;
    void onDestroy() override;

    // Adds the part as a new line for the machine, or raises the amount of its line. Never fails:
    // a missing part or machine leaves the lines as they were. Re-sorts the list in every case.
    void AddToBasket(engine::GameObject* part, const MachineList::Machine* machine);
    // Lowers the amount of the selected machine's line for that part name; at 1 the line goes.
    void decrementItemAmount(const std::string& partId);
    void RemoveItemFromBasket(const BasketItem* basketItem);
    void ClearBasket();

    // The longest edge of any one renderer's world box below a (hidden objects included), 0 when
    // nothing renders. Removes the colliders of objects that do not render.
    static float getSize(engine::GameObject& a);
    // Shows or hides the empty-basket message "NoItems" of the running scene.
    static void SetEmptyBasketMessageVisibility(bool show);
    // Stacks the rows of "ContentPanel" from the top, names them in order and sizes the panel.
    static void layoutRows();
    // Draws the basket scene's rows again from the lines (after the lines changed under them).
    void redrawRows();

    static constexpr float kPreviewSize = 75.0f;  // canvas units of a preview's longest edge
    static constexpr float kRowSpacing = 24.0f;
    // Rows are named "BasketListItem", "BasketListItem (1)", ... in list order, so that a script
    // reaches any row's buttons ("BasketListItem (1)/Plus").
    static constexpr const char* kRowName = "BasketListItem";
    // A row's line taken out as its row goes (see BasketController::takeOut).
    static std::optional<std::size_t> takeOutRow(const std::shared_ptr<BasketItem>& line);
    static std::string rowName(std::size_t index);

private:
    void sortItems();
    void DrawBasketItems();
    void drawRow(const std::shared_ptr<BasketItem>& line, engine::GameObject& content);
};
