/*
 * Binds the price-request classes and their button methods to the text names under which scene
 * files reach them. The strings are separate from the C++ names, so renaming a method here leaves
 * its string, and the scenes using it, as they were.
 */
#include "app/basket/PriceRequestComponents.h"

#include "app/basket/EmailHandler.h"
#include "app/basket/InputHandler.h"
#include "app/basket/InputHandler_Price.h"
#include "app/basket/RequestPersonalInformation.h"
#include "app/basket/RequestPrice.h"
#include "engine/core/ComponentRegistry.h"

using engine::ComponentRegistry;

void registerPriceRequestComponents() {
    ComponentRegistry::define<InputHandler>("InputHandler")
        .field("demoCanvas", &InputHandler::demoCanvas)
        .op("Call_RequestPrice", &InputHandler::Call_RequestPrice)
        .op("Call_GoPrevScene", &InputHandler::Call_GoPrevScene)
        .op("HideDemoPanel", &InputHandler::HideDemoPanel)
        .op("Call_OpenRequestForm", &InputHandler::Call_OpenRequestForm);
    ComponentRegistry::define<RequestPrice>("RequestPrice")
        .op("executeOrdering", &RequestPrice::executeOrdering)
        .op("hidePopup", &RequestPrice::hidePopup)
        .op("goNextField", &RequestPrice::goNextField);
    // Needs no operations: its work begins in start().
    ComponentRegistry::define<RequestPersonalInformation>("RequestPersonalInformation");
    ComponentRegistry::define<InputHandler_Price>("InputHandler_Price").op("Call_GoToMenu", &InputHandler_Price::Call_GoToMenu);
    // Has no operations either, as RequestPrice::executeOrdering adds this component and calls
    // Send itself.
    ComponentRegistry::define<EmailHandler>("EmailHandler");
}
