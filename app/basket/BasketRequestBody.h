#pragma once

#include <string>

namespace Basket {
class BasketItemWrapper;
}

// The JSON text of the basket request: {"values": [...]} with each line's "text", "item",
// "amount" and "machineName" in that order, indented. "item" is the line's part copy written as
// {"name": <object name>} (a scene object has no other member worth sending; an object already
// gone is written with an empty name).
class BasketRequestBody {
public:
    static std::string serialize(const Basket::BasketItemWrapper& wrapper);
};
