/*
 * Makes Register known to the component registry under a text name, and ties five operation names
 * to the member functions that carry them out.
 */
#include "app/account/RegisterComponents.h"

#include "app/account/Register.h"
#include "engine/core/ComponentRegistry.h"

void registerRegisterComponents() {
    engine::ComponentRegistry::define<Register>("Register")
        .op("goNext", &Register::goNext)
        .op("goBack", &Register::goBack)
        .op("submitRegisterForm1", &Register::submitRegisterForm1)
        .op("submitRegisterForm2", &Register::submitRegisterForm2)
        .op("goNextField", &Register::goNextField);
}
