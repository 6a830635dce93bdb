#pragma once

#include <string>

#include "app/basket/AddressFields.h"
#include "engine/core/Component.h"

// Fills the request form's ten fields from the addresses the back end has saved for the
// signed-in account. It never shows a message: every failure goes to the log.
class RequestPersonalInformation : public engine::Component, public AddressFields {
public:
    std::string response;

    void start() override;

    // Asks the back end and fills the fields; false when the exchange failed (fields untouched).
    bool requestData();
    // The reply: ten texts separated by "|" (billing e-mail, address, postal code, city,
    // country, then the same for delivery). Fields whose piece is missing keep their text.
    void fillData();
};
