/*
 * Ties the type and operation names used in scene files to the basket's component classes and
 * their methods. The strings are a contract with those files: a C++ method can be renamed freely,
 * but a changed string no longer matches.
 */
#include "app/basket/BasketComponents.h"

#include "app/basket/Basket.h"
#include "app/basket/BasketController.h"
#include "app/basket/BasketManager.h"
#include "engine/core/ComponentRegistry.h"

using engine::ComponentRegistry;

void registerBasketComponents() {
    ComponentRegistry::define<BasketManager>("BasketManager")
        .op("decrementItemAmount", &BasketManager::decrementItemAmount)
        .op("ClearBasket", &BasketManager::ClearBasket);
    ComponentRegistry::define<Basket::BasketController>("BasketController")
        .op("increment", &Basket::BasketController::increment)
        .op("decrement", &Basket::BasketController::decrement)
        .op("remove", &Basket::BasketController::remove);
    ComponentRegistry::define<Basket::Basket>("Basket").op("UndoRemove", &Basket::Basket::UndoRemove);
}
