#pragma once

#include <memory>

#include "app/basket/BasketItem.h"
#include "engine/core/Component.h"

namespace Basket {

// One row of the basket list: shows a line of BasketManager::BM and drives its three buttons.
// The row does not own the line.
class BasketController : public engine::Component {
public:
    std::weak_ptr<BasketItem> basketItem;

    void increment();
    void decrement();
    void remove();

private:
    void showAmount(const BasketItem& line);
};

}  // namespace Basket
