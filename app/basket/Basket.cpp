/*
 * Runs the basket scene's banner and its undo toast. A removed line is held here with its former
 * index, and a counter numbers the offers, so that a timer started for an earlier offer finds
 * itself outdated and leaves the toast alone. Undoing puts the line back into the manager's list
 * and has the rows drawn anew; when the time runs out, the held line is let go.
 */
#include "app/basket/Basket.h"

#include <algorithm>
#include <utility>

#include "app/basket/BasketManager.h"
#include "app/core/ScenesManager.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"

namespace Basket {

namespace {

// Found while hidden, too: the toast starts inactive.
engine::GameObject* undoToast() {
    engine::GameObject* canvas = engine::GameObject::find("Canvas");
    return canvas ? canvas->findChild("UndoToast") : nullptr;
}

}  // namespace

Basket* Basket::current() {
    engine::GameObject* o = engine::GameObject::find("BasketScene");
    return o ? o->getComponent<Basket>() : nullptr;
}

void Basket::start() {
    engine::GameObject* banner = engine::GameObject::find("Notification");
    notification = banner ? banner->handle() : engine::Handle<engine::GameObject>();
    engine::Text* label = nullptr;
    if (banner)
        if (engine::GameObject* text = banner->findChild("Image/Text")) label = text->getComponent<engine::Text>();
    if (label) label->show({});
    hideUndoToast();
    if (!ScenesManager::SM) return;
    if (ScenesManager::SM->justRequestedQuotation) {
        // The request form's mail was accepted: say so before the menu follows.
        if (label) label->show({kFormSent, {}});
        startRoutine(returnToMenu());
    }
    // Cleared so that a later visit does not announce the same request and leave for the menu
    // again.
    ScenesManager::SM->justRequestedQuotation = false;
}

engine::Routine Basket::returnToMenu() {
    co_await engine::WaitSeconds{kReturnDelaySeconds};
    ScenesManager::SM->changeToScene(Scenes::Menu);
}

void Basket::offerUndo(std::shared_ptr<BasketItem> line, std::size_t index) {
    if (!line) return;
    // Built before the move below, which leaves line empty.
    const engine::Message text{"basket.removed", {{"part", line->text()}}};
    removed_ = std::move(line);  // an earlier removal is final now: its copy goes
    removedIndex_ = index;
    showUndoToast(text);
    // The routine carries the new number. If a second removal raises it from 1 to 2, the timer of
    // offer 1 wakes, sees 2 and ends without touching the toast.
    startRoutine(expireUndo(++undoGeneration_));
}

engine::Routine Basket::expireUndo(int generation) {
    co_await engine::WaitSeconds{kUndoSeconds};
    if (generation != undoGeneration_) co_return;  // a later removal has its own time
    removed_.reset();
    hideUndoToast();
}

void Basket::UndoRemove() {
    if (!removed_ || !BasketManager::BM) return;
    ++undoGeneration_;
    auto& items = BasketManager::BM->Items;
    // The list may be shorter by now: a former index of 4 with 2 lines left gives 2, the end.
    const std::size_t at = std::min(removedIndex_, items.size());
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), std::move(removed_));
    removed_.reset();
    hideUndoToast();
    BasketManager::BM->redrawRows();
}

void Basket::showUndoToast(const engine::Message& text) {
    engine::GameObject* toast = undoToast();
    if (!toast) return;
    if (engine::GameObject* label = toast->findChild("Text"))
        if (auto* t = label->getComponent<engine::Text>()) t->show(text);
    toast->setActive(true);
}

void Basket::hideUndoToast() {
    if (engine::GameObject* toast = undoToast()) toast->setActive(false);
}

}  // namespace Basket
