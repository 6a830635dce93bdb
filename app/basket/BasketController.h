#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include "app/basket/BasketItem.h"
#include "engine/core/Component.h"

namespace Basket {

// One row of the basket list: shows a line of the basket and drives its three buttons. The row
// does not own the line.
class BasketController : public engine::Component {
public:
    std::weak_ptr<BasketItem> basketItem;
    // Set by whoever made the row (the basket's manager): takes the line out of the basket once
    // the row is going, closes the gap, and says where the line stood (none: it was not there).
    std::function<std::optional<std::size_t>(const std::shared_ptr<BasketItem>& line)> takeOut;

    void increment();
    void decrement();
    void remove();

private:
    void showAmount(const BasketItem& line);
};

}  // namespace Basket
