#pragma once

#include <string>

#include "engine/core/Component.h"

namespace engine {
class InputField;
}

// Fills the request form's ten fields from the addresses the back end has saved for the
// signed-in account. It never shows a message: every failure goes to the log.
class RequestPersonalInformation : public engine::Component {
public:
    engine::InputField* bAddress = nullptr;
    engine::InputField* bPostal = nullptr;
    engine::InputField* bCity = nullptr;
    engine::InputField* bCountry = nullptr;
    engine::InputField* bEmail = nullptr;
    engine::InputField* dAddress = nullptr;
    engine::InputField* dPostal = nullptr;
    engine::InputField* dCity = nullptr;
    engine::InputField* dCountry = nullptr;
    engine::InputField* dEmail = nullptr;

    std::string response;

    void start() override;

    // Asks the back end and fills the fields; false when the exchange failed (fields untouched).
    bool requestData();
    // The reply: ten texts separated by "|" (billing e-mail, address, postal code, city,
    // country, then the same for delivery). Fields whose piece is missing keep their text.
    void fillData();
};
