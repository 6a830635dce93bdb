#pragma once

#include <memory>
#include <vector>

#include "app/basket/BasketItem.h"

namespace Basket {

// The body of the basket request: a top-level member "values" holding the lines. Keeps a
// reference to the list it is given, no copy.
class BasketItemWrapper {
public:
    explicit BasketItemWrapper(const std::vector<std::shared_ptr<BasketItem>>& list) : values(list) {}

    const std::vector<std::shared_ptr<BasketItem>>& values;
};

}  // namespace Basket
