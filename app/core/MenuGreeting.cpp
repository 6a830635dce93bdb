/*
 * Fills the label on its own object with the stored dealer's name, or a general welcome when that
 * is missing or empty.
 */
#include "app/core/MenuGreeting.h"

#include "app/core/SaveData.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"

void MenuGreeting::start() {
    auto* label = gameObject().getComponent<engine::Text>();
    if (!label || !SaveData::SD) return;
    auto dealer = SaveData::SD->read("dealer_name.txt", false);
    if (dealer && !dealer->empty()) label->show({"menu.yourDealer", {{"dealer", *dealer}}});
    else label->show({"menu.welcomeToPartsView", {}});
}
