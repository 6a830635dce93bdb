#pragma once

#include <string>

#include "app/basket/AddressFields.h"
#include "engine/core/Component.h"

// Fills the request form's ten fields from the addresses the back end has saved for the
// signed-in account. When they cannot be had, the form's notification says so (and the log why).
class RequestPersonalInformation : public engine::Component, public AddressFields {
public:
    std::string response;

    void start() override;

    static constexpr const char* kNotLoaded = "requestPrice.addressesNotLoaded";  // catalogue key

    // Asks the back end and fills the fields; false when offline, when the exchange failed or
    // when the reply holds no address list (an error page, an unreadable text): the fields are
    // then untouched. An empty reply (the back end's refusal) goes to fillData as it is.
    bool requestData();
    // The reply: ten texts separated by "|" (billing e-mail, address, postal code, city,
    // country, then the same for delivery). Fields whose piece is missing keep their text.
    void fillData();
};
