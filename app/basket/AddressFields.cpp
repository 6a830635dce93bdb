/*
 * Fills the ten field pointers from the running scene, one search by object name for each. A field
 * that cannot be found is logged and left null while the search goes on, so code using the
 * pointers has to expect null.
 */
#include "app/basket/AddressFields.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/InputField.h"

void AddressFields::findFields(const char* owner) {
    auto fieldNamed = [owner](const char* name) -> engine::InputField* {
        engine::GameObject* o = engine::GameObject::find(name);
        engine::InputField* field = o ? o->getComponent<engine::InputField>() : nullptr;
        // One message covers both cases: no such object, and an object without an InputField.
        if (!field) {
            engine::Log::line(std::string("[") + owner + "] No input field \"" + name +
                              "\" in the scene; add it to the request form.");
        }
        return field;
    };
    bAddress = fieldNamed("bAddress");
    bPostal = fieldNamed("bPostalCode");
    bCity = fieldNamed("bCity");
    bCountry = fieldNamed("bCountry");
    bEmail = fieldNamed("bMail");
    dAddress = fieldNamed("dAddress");
    dPostal = fieldNamed("dPostalCode");
    dCity = fieldNamed("dCity");
    dCountry = fieldNamed("dCountry");
    dEmail = fieldNamed("dMail");
}
