#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/ui/Message.h"

class ScenesManager;

namespace engine {
class GameObject;
}

// The viewer's overlay: the help panel, the one-time demo notice, the badge with the number of
// basket lines, adding the selected part to the basket (with a short toast), closing the info
// panel and the way out of the viewer. Its operations are bound to the overlay's buttons.
class RuntimeNavigation : public engine::Component {
public:
    ScenesManager* SM = nullptr;
    engine::Handle<engine::GameObject> helpCanvas;
    engine::Handle<engine::GameObject> demoCanvas;

    void start() override;

    void toggleHelp();
    void HideDemoPanel();
    void HideInfoPanel();
    void addSelectionToBasket();
    void returnMenu();
    void setBasketItemAmount();
    void initializeNavigationCanvasses();
    static void setDialogVisibility(engine::GameObject* obj, bool state);
    // A short notice at the top of the viewer that fades after kToastSeconds.
    void showToast(const engine::Message& message);

    static constexpr double kToastSeconds = 1.6;  // fully shown, then it fades
    static constexpr double kToastFadeSeconds = 0.4;

private:
    engine::Routine fadeToast();

    engine::Handle<engine::GameObject> badge_;  // "basketAmount", kept: it is hidden while the basket is empty
    engine::Handle<engine::GameObject> toast_;  // "Toast"
};
