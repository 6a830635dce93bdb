#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "app/basket/BasketItem.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/ui/Message.h"

namespace engine {
class GameObject;
}

namespace Basket {

// The basket scene: clears the notification banner on entry and, right after a price request
// from the request form, says that it was sent and returns to the menu after 3 seconds. A row
// removed from the list can be put back for 5 seconds from the toast's "Undo" ("UndoRemove").
// (It shares the name of its namespace: a class and a namespace cannot both be called Basket in
// one scope.)
class Basket : public engine::Component {
public:
    engine::Handle<engine::GameObject> notification;

    void start() override;

    // A line just removed from the basket, at its former place: the toast offers to put it back.
    // Keeping it keeps its hidden copy; an earlier offer ends.
    void offerUndo(std::shared_ptr<BasketItem> line, std::size_t index);
    // Bound to "UndoRemove": the line back at its place, with its amount and its copy.
    void UndoRemove();
    bool undoOffered() const { return removed_ != nullptr; }

    // The basket scene's component, or nullptr outside that scene.
    static Basket* current();

    static constexpr double kReturnDelaySeconds = 3.0;
    static constexpr double kUndoSeconds = 5.0;
    static constexpr const char* kFormSent = "basket.formSent";  // catalogue key

private:
    engine::Routine returnToMenu();
    engine::Routine expireUndo(int generation);
    void showUndoToast(const engine::Message& text);
    void hideUndoToast();

    std::shared_ptr<BasketItem> removed_;
    std::size_t removedIndex_ = 0;
    int undoGeneration_ = 0;
};

}  // namespace Basket
