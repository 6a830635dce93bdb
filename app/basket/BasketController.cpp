#include "app/basket/BasketController.h"

#include <string>

#include "app/basket/Basket.h"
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
    std::shared_ptr<BasketItem> line = basketItem.lock();
    // Gone at once, as the buttons say; the rows below close the gap.
    engine::GameObject::destroy(gameObject());
    const std::optional<std::size_t> index = takeOut ? takeOut(line) : std::nullopt;
    // The toast can put it back for a few seconds.
    if (Basket* scene = Basket::current(); scene && line && index) scene->offerUndo(std::move(line), *index);
}

void BasketController::showAmount(const BasketItem& line) {
    if (engine::GameObject* amount = gameObject().findChild("amount"))
        if (auto* label = amount->getComponent<engine::Text>()) label->show({"common.count", {{"value", static_cast<std::int64_t>(line.amount())}}});
}

}  // namespace Basket
