#include "app/basket/BasketRequestBody.h"

#include <nlohmann/json.hpp>

#include "app/basket/BasketItemWrapper.h"

std::string BasketRequestBody::serialize(const Basket::BasketItemWrapper& wrapper) {
    // ordered_json keeps the members in the order they are written.
    nlohmann::ordered_json values = nlohmann::ordered_json::array();
    for (const auto& line : wrapper.values) {
        if (!line) continue;
        nlohmann::ordered_json entry;
        entry["text"] = line->text();
        entry["item"] = nlohmann::ordered_json{{"name", line->itemName()}};
        entry["amount"] = line->amount();
        entry["machineName"] = line->machineName();
        values.push_back(std::move(entry));
    }
    nlohmann::ordered_json body;
    body["values"] = std::move(values);
    // Invalid UTF-8 in a name is replaced rather than failing the request.
    return body.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}
