/*
 * Makes Register known to the component registry by name, with four of its methods bound to
 * operations spelled like them.
 */
#include "app/register/RegisterComponents.h"

#include "app/register/Register.h"
#include "engine/core/ComponentRegistry.h"

void registerRegisterComponents() {
    engine::ComponentRegistry::define<Register>("Register")
        .op("goNext", &Register::goNext)
        .op("goBack", &Register::goBack)
        .op("submitRegisterForm1", &Register::submitRegisterForm1)
        .op("submitRegisterForm2", &Register::submitRegisterForm2);
}
