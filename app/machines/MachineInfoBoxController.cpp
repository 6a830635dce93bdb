/*
 * Runs the card of one machine: opening it in the viewer, keeping its bundle on the device and
 * removing it again. TrySetParams() needs machine_ set beforehand; it reads the state of the copy,
 * attaches the listeners and draws the card. The fields keptOffline_, damaged_, openable_ and
 * keeping_ carry the state, and showKeptState() draws from them, so it has to follow a change to
 * them. menuAction() starts a download, update() polls it, and finishKeeping() checks and stores
 * the bytes.
 */
#include "app/machines/MachineInfoBoxController.h"

#include <exception>
#include <functional>
#include <stdexcept>

#include "app/backend/DeviceType.h"
#include "app/core/GlobalControl.h"
#include "app/core/ScenesManager.h"
#include "app/machines/KeptBundles.h"
#include "engine/assets/bundle/ModelBundle.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/net/HttpDownload.h"
#include "engine/net/NetModule.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

using engine::GameObject;
using engine::Log;
using MachineList::Machine;

namespace {

// For parts the card cannot do without: the exception ends in the catch of TrySetParams(), which
// removes the card. The helpers below skip a missing part instead.
GameObject& requiredChild(GameObject& panel, const char* name) {
    GameObject* child = panel.findChild(name);
    if (!child) throw std::runtime_error(std::string("[MachineInfoBoxController:TrySetParams] The panel has no child \"") + name + "\".");
    return *child;
}

void setActiveIfPresent(GameObject& panel, const char* name, bool active) {
    if (GameObject* child = panel.findChild(name)) child->setActive(active);
}

void setTextIfPresent(GameObject& panel, const char* path, const engine::Message& text) {
    if (GameObject* child = panel.findChild(path))
        if (auto* t = child->getComponent<engine::Text>()) t->show(text);
}

void onClickIfPresent(GameObject& panel, const char* name, std::function<void()> action) {
    if (GameObject* child = panel.findChild(name))
        if (auto* b = child->getComponent<engine::Button>())
            b->onClick.addListener([action = std::move(action)](const engine::OpArg&) { action(); });
}

}  // namespace

void MachineInfoBoxController::TrySetParams() {
    // Setup succeeds as a whole or the card goes: an exception from any step is logged and the
    // object destroyed, so no half-wired card stays in the list.
    try {
        if (!machine_) throw std::logic_error("[MachineInfoBoxController:TrySetParams] The panel was given no machine.");
        GameObject& panel = gameObject();
        GameObject& label = requiredChild(panel, "Text");
        auto* text = label.getComponent<engine::Text>();
        if (!text) throw std::runtime_error("[MachineInfoBoxController:TrySetParams] The panel's \"Text\" has no text label.");
        text->text = machine_->Name();
        if (unavailable_) {
            // Nothing to open or keep: the card says why and stays dimmed.
            requiredChild(panel, "AvailableOffline").setActive(false);
            setActiveIfPresent(panel, "MenuButton", false);
            setActiveIfPresent(panel, "Open", false);
            // Returning after this leaves out the listeners further down, so neither a tap nor the
            // menu is wired for an unavailable machine.
            panel.addComponent<engine::CanvasGroup>().alpha = 0.55f;
            setStatusLine({kUnavailable, {}});
            return;
        }

        // Online a quick look at the kept copy will do: a damaged one is dropped and the viewer
        // downloads the machine again. Offline the copy is all there is, so it is read in full.
        const bool online = GlobalControl::hasInternetConnection();
        // The second argument asks for the full check, so it is true just when offline.
        const KeptBundles::State kept = KeptBundles::stateOf(*machine_, !online);
        if (kept == KeptBundles::State::Damaged && online) {
            Log::line("[MachineInfoBoxController] The copy of \"" + machine_->Name() + "\" on this device is damaged; it is removed.");
            KeptBundles::remove(*machine_);
        }
        // Damage is remembered only offline. Online the copy was just removed, so the card goes on
        // as if the machine had never been kept.
        damaged_ = kept == KeptBundles::State::Damaged && !online;
        keptOffline_ = kept == KeptBundles::State::Kept;
        // Online the viewer can download the machine; offline only an intact copy will do. Offline
        // with no copy, this is false and no tap listener is added.
        openable_ = online || keptOffline_;
        if (openable_) {
            auto& button = panel.addComponent<engine::Button>();
            // The listener holds a handle to the card and checks it before use, since the card may
            // be gone by then. The machine is captured as a shared pointer, so it lives as long as
            // the listener.
            button.onClick.addListener([self = handle<MachineInfoBoxController>(), machine = machine_](const engine::OpArg&) {
                MachineInfoBoxController* box = self.get();
                if (box && box->longPressed_) return;  // the press opened the menu instead
                openInViewer(machine);
            });
        }
        // Called for its check alone: a card without this badge counts as broken and ends in the
        // catch below.
        requiredChild(panel, "AvailableOffline");
        auto self = handle<MachineInfoBoxController>();
        onClickIfPresent(panel, "MenuButton", [self] {
            if (MachineInfoBoxController* box = self.get()) box->toggleMenu();
        });
        onClickIfPresent(panel, "PanelMenu", [self] {
            if (MachineInfoBoxController* box = self.get()) box->menuAction();
        });
        showKeptState();
    } catch (const std::exception& e) {
        Log::line(e.what());
        GameObject::destroy(gameObject());
    }
}

// Redraws the badge, the hint, the status line and the menu label from the fields. It overwrites
// the status line, so a message meant to stay has to be set after this call.
void MachineInfoBoxController::showKeptState() {
    GameObject& panel = gameObject();
    GameObject* badge = panel.findChild("AvailableOffline");
    if (badge) badge->setActive(keptOffline_);
    if (keptOffline_) setTextIfPresent(panel, "AvailableOffline/Label", KeptBundles::sizeMessage("machinePanel.keptSize", KeptBundles::sizeOf(*machine_)));

    // Optional parts of the card: where a tap leads, or why a tap does nothing.
    setActiveIfPresent(panel, "Open", openable_);
    engine::Message why;
    // The order ranks the reasons: a running download hides the others, and damage is named before
    // the missing connection. If none applies, the message stays empty and the line is hidden.
    if (keeping_) why = {"machinePanel.keeping", {}};
    else if (damaged_) why = {"machinePanel.damaged", {}};
    else if (!openable_) why = {"machinePanel.connectToTheInternet", {}};
    setStatusLine(why);
    // Uses the same condition as menuAction(), so the label names what the click will do.
    setTextIfPresent(panel, "PanelMenu/Label", {keptOffline_ || damaged_ ? "machinePanel.remove" : "machinePanel.keepOnThisDevice", {}});
}

void MachineInfoBoxController::setStatusLine(const engine::Message& text) {
    GameObject& panel = gameObject();
    setActiveIfPresent(panel, "Unavailable", !text.empty());
    if (!text.empty()) setTextIfPresent(panel, "Unavailable", text);
    // No second line under the name: centre it in the card.
    const bool secondLine = keptOffline_ || !text.empty();
    if (GameObject* label = panel.findChild("Text"))
        if (auto* rect = label->getComponent<engine::RectTransform>()) rect->anchorMin.y = secondLine ? 0.5f : 0.0f;
}

void MachineInfoBoxController::update() {
    // A long press on the panel opens its menu; the release then opens nothing.
    auto* button = gameObject().getComponent<engine::Button>();
    if (button && button->isPressed()) {
        pressedFor_ += engine::Time::deltaTime();
        // longPressed_ lets this happen once per press, however long the button is held. A menu
        // that is already open is left open, not toggled shut.
        if (pressedFor_ >= kLongPress && !longPressed_) {
            longPressed_ = true;
            if (GameObject* menu = gameObject().findChild("PanelMenu"); menu && !menu->activeSelf()) toggleMenu();
        }
    } else {
        // The tap listener reads longPressed_ to ignore the release of a long press, so that click
        // has to be delivered before this reset.
        pressedFor_ = 0.0f;
        longPressed_ = false;
    }

    if (!keeping_) return;
    if (!keeping_->done()) {
        // Cuts the progress to whole percentages, so the text changes in steps: 0.427 becomes 42,
        // then 0.42.
        setStatusLine({"machinePanel.keepingProgress", {{"done", static_cast<double>(static_cast<int>(keeping_->progress() * 100.0f)) / 100.0}}});
        return;
    }
    finishKeeping();
}

void MachineInfoBoxController::toggleMenu() {
    GameObject* menu = gameObject().findChild("PanelMenu");
    if (!menu) return;
    menu->setActive(!menu->activeSelf());
    // Judged anew at each toggle. Removing works without a connection; keeping needs one, and no
    // download already under way.
    if (auto* action = menu->getComponent<engine::Button>())
        action->interactable = keptOffline_ || damaged_ || (!keeping_ && GlobalControl::hasInternetConnection());
}

void MachineInfoBoxController::menuAction() {
    setActiveIfPresent(gameObject(), "PanelMenu", false);
    if (!machine_) return;
    // A damaged copy can be removed just like an intact one, which frees its space and lets the
    // machine be kept afresh.
    if (keptOffline_ || damaged_) {
        KeptBundles::remove(*machine_);
        Log::line("[MachineInfoBoxController] \"" + machine_->Name() + "\" was removed from this device.");
        keptOffline_ = damaged_ = false;
        if (!GlobalControl::hasInternetConnection()) {
            // Offline, the removed copy was the only thing a tap could open, so the tap is
            // switched off along with the hint.
            openable_ = false;
            if (auto* button = gameObject().getComponent<engine::Button>()) button->interactable = false;
        }
        showKeptState();
        return;
    }
    // Checked again because the connection may have dropped, or a download begun, since the menu
    // was opened.
    if (keeping_ || !GlobalControl::hasInternetConnection() || !engine::NetModule::exists()) return;
    Log::line("[MachineInfoBoxController] Keeping \"" + machine_->Name() + "\" on this device.");
    // Only starts the transfer; update() follows it frame by frame and calls finishKeeping() when
    // it is done.
    keeping_ = engine::NetModule::client().download(KeptBundles::bundleAddress(*machine_, DeviceType::current()));
    showKeptState();
}

void MachineInfoBoxController::finishKeeping() {
    // Moving the request out clears keeping_ first, so update() stops polling and showKeptState()
    // no longer reports a running download.
    std::shared_ptr<engine::HttpDownload> request = std::move(keeping_);
    engine::Message failure;
    if (request->succeeded()) {
        std::vector<std::uint8_t> bytes = request->takeData();
        engine::ModelBundle::LoadError error;
        // Only a bundle the viewer can open is worth keeping.
        if (!engine::ModelBundle::loadFromMemory(bytes, error)) {
            // Unreadable bytes are not stored, so the card doesn't offer a copy offline that the
            // viewer would fail to open.
            failure = {"machinePanel.notReadable", {}};
            Log::line("[MachineInfoBoxController] The bundle is not usable: " + error.text);
        } else if (!KeptBundles::keep(*machine_, bytes, KeptBundles::validatorsOf(*request))) {
            failure = {"machinePanel.noRoom", {}};
        }
    } else {
        // A bundle past the device's limit is no connection trouble: trying again will not help.
        failure = {request->tooLarge() ? "machinePanel.tooLarge" : "machinePanel.downloadFailed", {}};
        Log::line("[MachineInfoBoxController] Keeping failed: " + request->errorText());
    }
    // Reached on success and failure alike, once the data, validators and error text have been
    // read from the request.
    request->release();
    // An empty failure is the sign of success: the bytes arrived, loaded as a bundle and were
    // stored.
    keptOffline_ = failure.empty();
    if (keptOffline_) Log::line("[MachineInfoBoxController] \"" + machine_->Name() + "\" is kept on this device.");
    showKeptState();
    // Must follow showKeptState(), which would replace the message. It is kept in no field, so the
    // next redraw drops it.
    if (!failure.empty()) setStatusLine(failure);
}

void MachineInfoBoxController::onDestroy() {
    // A download still running is released with the card. A finished one was already moved out of
    // keeping_, so it isn't released twice.
    if (keeping_) keeping_->release();
    keeping_.reset();
}

// Uses nothing of the card itself, so a tap still works if the card's handle has gone empty.
void MachineInfoBoxController::openInViewer(const std::shared_ptr<Machine>& machine) {
    if (!GlobalControl::GC || !ScenesManager::SM) {
        Log::line("[MachineInfoBoxController] No app state or scene manager; the scene needs both singleton objects.");
        return;
    }
    Log::line("[MachineInfoBoxController:TrySetParams] Loading following machine in runtimeviewer: \n <CLICK HERE> \n " +
              machine->ToString());
    // The machine is selected before the scene changes, so the viewer finds it when it starts.
    GlobalControl::GC->setSelectedMachine(machine);
    ScenesManager::SM->changeToScene(Scenes::RuntimeViewer);
}
