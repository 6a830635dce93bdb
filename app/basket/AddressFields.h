#pragma once

namespace engine {
class InputField;
}

// The request form's ten address fields, found by their scene object names ("bAddress",
// "bPostalCode", "bCity", "bCountry", "bMail", and the same with "d" for delivery). Both of the
// form's components work on them.
class AddressFields {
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

protected:
    // Looks the fields up in the running scene; a missing one is logged under `owner`'s name.
    void findFields(const char* owner);
};
