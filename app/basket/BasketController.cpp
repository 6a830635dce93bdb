/*
 * Handles one row's buttons by changing the line it points to and then rewriting the shown amount.
 * Removal goes through BasketManager, whose list holds the lines.
 */
#include "app/basket/BasketController.h"

#include <string>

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
    // minus() stops at 1, so the last piece has to go through remove().
    if (line->amount() == 1) {
        remove();
        return;
    }
    line->minus();
    showAmount(*line);
}

void BasketController::remove() {
    if (auto line = basketItem.lock(); line && BasketManager::BM) BasketManager::BM->RemoveItemFromBasket(line.get());
    // Has to come before layoutRows, which leaves out rows whose destruction is pending.
    engine::GameObject::destroy(gameObject());
    // The rows below close the gap; the empty-basket message shows once the last row is gone.
    BasketManager::layoutRows();
    if (BasketManager::BM) BasketManager::SetEmptyBasketMessageVisibility(BasketManager::BM->Items.empty());
}

void BasketController::showAmount(const BasketItem& line) {
    if (engine::GameObject* amount = gameObject().findChild("amount"))
        if (auto* label = amount->getComponent<engine::Text>()) label->text = std::to_string(line.amount());
}

}  // namespace Basket
