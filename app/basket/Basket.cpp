#include "app/basket/Basket.h"

#include "app/core/ScenesManager.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"

namespace Basket {

void Basket::start() {
    engine::GameObject* banner = engine::GameObject::find("Notification");
    notification = banner ? banner->handle() : engine::Handle<engine::GameObject>();
    engine::Text* label = nullptr;
    if (banner)
        if (engine::GameObject* text = banner->findChild("Image/Text")) label = text->getComponent<engine::Text>();
    if (label) label->text = "";
    if (!ScenesManager::SM) return;
    if (ScenesManager::SM->justRequestedQuotation) {
        // The request form's mail was accepted: say so before the menu follows.
        if (label) label->text = kFormSent;
        startRoutine(returnToMenu());
    }
    ScenesManager::SM->justRequestedQuotation = false;
}

engine::Routine Basket::returnToMenu() {
    co_await engine::WaitSeconds{kReturnDelaySeconds};
    ScenesManager::SM->changeToScene(Scenes::Menu);
}

}  // namespace Basket
