#include "app/basket/BasketController.h"

#include <algorithm>
#include <string>

#include "app/basket/Basket.h"
#include "app/basket/BasketManager.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"

namespace Basket {

void BasketController::increment() {
    auto line = basketItem.lock();
    if (!line) return;
    line->plus();
    showAmount(*line);
}

void BasketController::decrement() {
    auto line = basketItem.lock();
    if (!line) return;
    if (line->amount() == 1) {
        remove();
        return;
    }
    line->minus();
    showAmount(*line);
}

void BasketController::remove() {
    if (auto line = basketItem.lock(); line && BasketManager::BM) {
        auto& items = BasketManager::BM->Items;
        const auto at = std::find(items.begin(), items.end(), line);
        const auto index = static_cast<std::size_t>(at - items.begin());
        BasketManager::BM->RemoveItemFromBasket(line.get());
        // Gone at once, as the buttons say; the toast can put it back for a few seconds.
        if (Basket* scene = Basket::current()) scene->offerUndo(std::move(line), index);
    }
    engine::GameObject::destroy(gameObject());
    // The rows below close the gap; the empty-basket message shows once the last row is gone.
    BasketManager::layoutRows();
    if (BasketManager::BM) BasketManager::SetEmptyBasketMessageVisibility(BasketManager::BM->Items.empty());
}

void BasketController::showAmount(const BasketItem& line) {
    if (engine::GameObject* amount = gameObject().findChild("amount"))
        if (auto* label = amount->getComponent<engine::Text>()) label->show({"common.count", {{"value", static_cast<std::int64_t>(line.amount())}}});
}

}  // namespace Basket
