#include "app/basket/BasketItem.h"

BasketItem::BasketItem(std::string txt, engine::Handle<engine::GameObject> GO, std::string machineName)
    : text_(std::move(txt)), item_(std::move(GO)), machineName_(std::move(machineName)) {}

BasketItem::~BasketItem() {
    // Only a copy still in a scene is queued; at shutdown the scene tears it down itself.
    engine::GameObject* copy = item_.get();
    if (copy && copy->inScene() && !copy->destroyPending()) engine::GameObject::destroy(*copy);
}

std::string BasketItem::itemName() const {
    const engine::GameObject* copy = item_.get();
    return copy ? copy->name() : std::string();
}
