/*
 * Runs the viewer's overlay from scene objects that start() looks up by name and keeps as handles.
 * A handle is resolved again at each use, so an object that is absent is skipped instead of being
 * dereferenced. The basket count has no copy here: setBasketItemAmount() reads it from
 * BasketManager, and the badge follows the basket only when that method runs. Adding a part leads
 * from the camera's ClickEvent through BasketManager to the badge and then to the toast, whose
 * fade is a routine spread over many frames.
 */
#include "app/viewer/RuntimeNavigation.h"

#include <algorithm>
#include <string>

#include "app/basket/BasketManager.h"
#include "app/core/GlobalControl.h"
#include "app/core/ScenesManager.h"
#include "app/viewer/ClickEvent.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"

using engine::GameObject;
using engine::Log;

namespace {

// An empty handle stands for a missing object, so the result of a find can be stored unchecked and
// tested later through get().
engine::Handle<GameObject> handleOf(GameObject* o) { return o ? o->handle() : engine::Handle<GameObject>(); }

const char* boolText(bool b) { return b ? "True" : "False"; }

}  // namespace

void RuntimeNavigation::start() {
    SM = ScenesManager::SM;
    initializeNavigationCanvasses();
    // Must be set before setBasketItemAmount() runs below, which works through badge_ and returns
    // at once while it is empty.
    badge_ = handleOf(GameObject::find("basketAmount"));
    toast_ = handleOf(GameObject::find("Toast"));
    if (GameObject* toast = toast_.get()) toast->setActive(false);
    setBasketItemAmount();
    demoCanvas = handleOf(GameObject::find("DemoCanvas"));
    if (GameObject* demo = demoCanvas.get()) demo->setActive(false);
    // The flag lives in GlobalControl and not in this component, so a later start() with the same
    // GlobalControl leaves the notice hidden.
    if (GlobalControl::GC && GlobalControl::GC->DEMO && !GlobalControl::GC->seenDemoAlert) {
        if (GameObject* demo = demoCanvas.get()) demo->setActive(true);
        GlobalControl::GC->seenDemoAlert = true;
    }
}

void RuntimeNavigation::initializeNavigationCanvasses() {
    helpCanvas = handleOf(GameObject::find("helpCanvas"));
    setDialogVisibility(helpCanvas.get(), false);
}

void RuntimeNavigation::setDialogVisibility(GameObject* obj, bool state) {
    if (!obj) {
        Log::line("[RuntimeNavigation] Couldn't switch display state. Object was not found.");
        return;
    }
    obj->setActive(state);
    Log::line(std::string("[RuntimeNavigation] Set display state to '") + boolText(state) + "' '" + obj->name() + "'.");
}

void RuntimeNavigation::toggleHelp() {
    GameObject* help = helpCanvas.get();
    // The panel's own active flag is the only state, so the toggle stays right when something else
    // has hidden or shown the panel.
    const bool show = !(help && help->activeSelf());
    setDialogVisibility(help, show);
    Log::line(std::string("[RuntimeNavigation] set the helpCanvas to: ") + boolText(show));
}

void RuntimeNavigation::HideDemoPanel() {
    if (GameObject* demo = demoCanvas.get()) demo->setActive(false);
    if (GlobalControl::GC) GlobalControl::GC->seenDemoAlert = true;
}

void RuntimeNavigation::HideInfoPanel() {
    // Only the display goes off: the next tap on a part shows the panel again.
    ClickEvent::switchInfoCanvas(GameObject::find("InfoCanvas"), false);
}

void RuntimeNavigation::addSelectionToBasket() {
    ClickEvent* picking = ClickEvent::ofMainCamera();
    GameObject* part = picking ? picking->getBasketItemPart() : nullptr;
    if (!part) {
        Log::line("[RuntimeNavigation] There wasn't a part selected. Thus it couldn't be added to the basket.");
        return;
    }
    if (!BasketManager::BM) {
        Log::line("[RuntimeNavigation] There is no basket in this scene; the part was not added.");
        return;
    }
    // Copied before AddToBasket() runs, so the toast does not depend on what that call does with
    // the part.
    const std::string name = part->name();
    BasketManager::BM->AddToBasket(part, GlobalControl::GC ? GlobalControl::GC->selectedMachine().get() : nullptr);
    Log::line("[RuntimeNavigation] Sucessfully added the part to the basket!");
    setBasketItemAmount();
    showToast({"viewer.added", {{"part", name}}});
}

void RuntimeNavigation::returnMenu() {
    if (SM) SM->changeToScene(Scenes::PrivacyStatement);
}

void RuntimeNavigation::setBasketItemAmount() {
    GameObject* badge = badge_.get();
    if (!badge) return;
    // Without a basket the count is 0, which takes the same way as an empty basket and hides the
    // badge.
    const std::size_t lines = BasketManager::BM ? BasketManager::BM->Items.size() : 0;
    if (auto* label = badge->getComponent<engine::Text>()) label->show({"common.count", {{"value", static_cast<std::int64_t>(lines)}}});
    badge->setActive(lines > 0);  // an empty basket shows no badge
}

void RuntimeNavigation::showToast(const engine::Message& message) {
    GameObject* toast = toast_.get();
    if (!toast) return;
    if (GameObject* text = toast->findChild("Text"))
        if (auto* label = text->getComponent<engine::Text>()) label->show(message);
    // An earlier fade leaves the group almost transparent, and nothing else here raises it again.
    // Without this a second toast would be active but hardly visible.
    if (auto* group = toast->getComponent<engine::CanvasGroup>()) group->alpha = 1.0f;
    toast->setActive(true);
    stopAllRoutines();  // a second add starts the toast afresh
    startRoutine(fadeToast());
}

// Lowers alpha by elapsed time, not by a step per frame, so the fade lasts equally long at any
// frame rate: 0.1 s into the 0.4 s fade, t is 0.25 and alpha 0.75. The handle is resolved on every
// pass because the toast may be destroyed between two frames; the loop then simply ends.
engine::Routine RuntimeNavigation::fadeToast() {
    co_await engine::WaitSeconds{kToastSeconds};
    const double fadeStart = engine::Time::time();
    while (GameObject* toast = toast_.get()) {
        const double t = (engine::Time::time() - fadeStart) / kToastFadeSeconds;
        // Tested before alpha is written, so 1 - t stays above zero.
        if (t >= 1.0) {
            toast->setActive(false);
            co_return;
        }
        if (auto* group = toast->getComponent<engine::CanvasGroup>()) group->alpha = static_cast<float>(1.0 - t);
        co_await engine::WaitFrame{};
    }
}
