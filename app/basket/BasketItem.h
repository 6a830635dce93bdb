#pragma once

#include <cstdint>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"

// One basket line: a part picked on a machine, with the basket's own hidden copy of the part and
// the number of pieces. A line is identified by (machineName, name of the item copy); text plays
// no part in that. Everyone reads the members; only plus() and minus() change the amount, and
// restoreAmount() when a kept session is brought back.
//
// The line owns its hidden copy: when the line goes (removed, cleared), the copy is released,
// so no copy outlives its line.
class BasketItem {
public:
    BasketItem(std::string txt, engine::Handle<engine::GameObject> GO, std::string machineName);
    BasketItem(const BasketItem&) = delete;
    BasketItem& operator=(const BasketItem&) = delete;
    ~BasketItem();

    const std::string& text() const { return text_; }
    const engine::Handle<engine::GameObject>& item() const { return item_; }
    std::int32_t amount() const { return amount_; }
    const std::string& machineName() const { return machineName_; }

    // The name of the item copy, or "" once the copy is gone.
    std::string itemName() const;

    void plus() {
        if (amount_ < INT32_MAX) ++amount_;
    }
    // Never below 1: dropping a line at 1 is the caller's business.
    void minus() {
        if (amount_ > 1) --amount_;
    }

    // A kept session's amount, at once (a damaged file may hold any number): at least 1.
    void restoreAmount(std::int64_t amount) {
        amount_ = static_cast<std::int32_t>(amount < 1 ? 1 : amount > INT32_MAX ? INT32_MAX : amount);
    }

private:
    std::string text_;
    engine::Handle<engine::GameObject> item_;
    std::int32_t amount_ = 1;
    std::string machineName_;
};
