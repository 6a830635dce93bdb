#include "app/machines/MachineInfoBoxController.h"

#include <exception>
#include <stdexcept>

#include "app/core/GlobalControl.h"
#include "app/core/ScenesManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

using engine::GameObject;
using engine::Log;
using MachineList::Machine;

namespace {

GameObject& requiredChild(GameObject& panel, const char* name) {
    GameObject* child = panel.findChild(name);
    if (!child) throw std::runtime_error(std::string("[MachineInfoBoxController:TrySetParams] The panel has no child \"") + name + "\".");
    return *child;
}

void setActiveIfPresent(GameObject& panel, const char* name, bool active) {
    if (GameObject* child = panel.findChild(name)) child->setActive(active);
}

}  // namespace

void MachineInfoBoxController::TrySetParams() {
    try {
        if (!machine_) throw std::logic_error("[MachineInfoBoxController:TrySetParams] The panel was given no machine.");
        GameObject& panel = gameObject();
        GameObject& label = requiredChild(panel, "Text");
        auto* text = label.getComponent<engine::Text>();
        if (!text) throw std::runtime_error("[MachineInfoBoxController:TrySetParams] The panel's \"Text\" has no text label.");
        text->text = machine_->Name();

        const bool keptOffline = machine_->AvailableOffline();
        const bool openable = GlobalControl::hasInternetConnection() || keptOffline;
        if (openable) {
            auto& button = panel.addComponent<engine::Button>();
            button.onClick.addListener([machine = machine_](const engine::OpArg&) { openInViewer(machine); });
        }
        GameObject& badge = requiredChild(panel, "AvailableOffline");
        if (!keptOffline) badge.setActive(false);

        // Optional parts of the card: where a tap leads, or why a tap does nothing.
        setActiveIfPresent(panel, "Open", openable);
        setActiveIfPresent(panel, "Unavailable", !openable);
        if (openable && !keptOffline) {
            // No second line under the name: centre it in the card.
            if (auto* rect = label.getComponent<engine::RectTransform>()) rect->anchorMin.y = 0.0f;
        }
    } catch (const std::exception& e) {
        Log::line(e.what());
        GameObject::destroy(gameObject());
    }
}

void MachineInfoBoxController::openInViewer(const std::shared_ptr<Machine>& machine) {
    if (!GlobalControl::GC || !ScenesManager::SM) {
        Log::line("[MachineInfoBoxController] No app state or scene manager; the scene needs both singleton objects.");
        return;
    }
    Log::line("[MachineInfoBoxController:TrySetParams] Loading following machine in runtimeviewer: \n <CLICK HERE> \n " +
              machine->ToString());
    GlobalControl::GC->setSelectedMachine(machine);
    ScenesManager::SM->changeToScene(Scenes::RuntimeViewer);
}
