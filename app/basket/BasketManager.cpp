/*
 * Keeps the basket's lines across scene changes and draws them as rows in the basket scene. Adding
 * a part either raises the amount of its line or makes a new line with a hidden copy of the part,
 * then sorts the list by machine. Each row is built from a template, with a preview cloned from
 * the hidden copy, and reaches the list through a weak reference to its line and the takeOutRow
 * callback. Whenever rows come or go, layoutRows works out their names, positions and the panel
 * height again.
 */
#include "app/basket/BasketManager.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "app/basket/BasketController.h"
#include "app/core/GlobalControl.h"
#include "app/core/ScenesManager.h"
#include "app/machines/Machine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

using engine::GameObject;
using engine::Log;

namespace {

// The platform's default culture-aware text order: an ICU collator for the process locale, so
// "Ölpumpe" sorts beside "Oelpumpe" rather than after "Z". Made once; byte order if ICU fails.
const icu::Collator* collator() {
    // The result is kept even when it is null, so a failure is logged once and later calls go
    // straight to byte order.
    static const std::unique_ptr<icu::Collator> instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale::getDefault(), status));
        if (U_FAILURE(status)) {
            Log::line(std::string("[BasketManager] No collator for the platform's locale: ") + u_errorName(status));
            return std::unique_ptr<icu::Collator>();
        }
        return c;
    }();
    return instance.get();
}

bool textLess(const std::string& a, const std::string& b) {
    const icu::Collator* c = collator();
    if (!c) return a < b;
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = c->compareUTF8(a, b, status);
    return U_SUCCESS(status) ? r == UCOL_LESS : a < b;
}

void setChildText(GameObject& row, std::string_view child, const std::string& text) {
    if (GameObject* o = row.findChild(child))
        if (auto* label = o->getComponent<engine::Text>()) label->text = text;
}

}  // namespace

void BasketManager::awake() {
    // The first manager to wake becomes the shared one and stays through scene changes; another
    // one that wakes while it exists removes itself.
    if (!BM) {
        BM = this;
        gameObject().setSurvivesSceneChange(true);
        basketItemTemplate = engine::Resources::loadTemplate("prefabs/UI/BasketListItem");
        Items.clear();
    } else if (BM != this) {
        GameObject::destroy(gameObject());
    }
    // A surplus manager gets here too, and draws through BM the lines kept from earlier scenes.
    if (ScenesManager::SM && ScenesManager::SM->currScene() == Scenes::basket) {
        if (!BM->Items.empty()) BM->DrawBasketItems();
        SetEmptyBasketMessageVisibility(BM->Items.empty());
    }
}

void BasketManager::onDestroy() {
    // The end of a surplus manager must leave the shared one in place.
    if (BM == this) BM = nullptr;  // only at shutdown
}

void BasketManager::AddToBasket(GameObject* part, const MachineList::Machine* machine) {
    if (part && machine) {
        // The same part picked twice on one machine gives one line with amount 2; a part of the
        // same name on another machine gets its own line.
        auto line = std::find_if(Items.begin(), Items.end(), [&](const auto& l) {
            return l->machineName() == machine->Name() && l->itemName() == part->name();
        });
        if (line != Items.end()) {
            (*line)->plus();
        } else {
            GameObject& copy = GameObject::instantiate(*part);
            // Lines are found again by the name of their copy, so it must equal the part's name
            // exactly.
            copy.setName(part->name());
            // The basket scene clones its previews from this copy, so it has to outlast the scene
            // it was picked in.
            copy.setSurvivesSceneChange(true);
            copy.setActive(false);
            Items.push_back(std::make_shared<BasketItem>(copy.name(), copy.handle(), machine->Name()));
        }
    }
    sortItems();
}

void BasketManager::sortItems() {
    std::vector<std::shared_ptr<BasketItem>> sorted = Items;
    // Stable, so lines of the same machine keep their order among themselves.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return textLess(a->machineName(), b->machineName()); });
    Items = std::move(sorted);
}

void BasketManager::decrementItemAmount(const std::string& partId) {
    const auto& machine = GlobalControl::GC ? GlobalControl::GC->selectedMachine() : nullptr;
    if (!machine) return;
    auto line = std::find_if(Items.begin(), Items.end(), [&](const auto& l) {
        return l->machineName() == machine->Name() && l->itemName() == partId;
    });
    if (line == Items.end()) return;
    // At 1 the line goes without an undo offer, unlike a removal through the row's own buttons.
    if ((*line)->amount() == 1)
        RemoveItemFromBasket(line->get());
    else
        (*line)->minus();
}

void BasketManager::RemoveItemFromBasket(const BasketItem* basketItem) {
    // Compares addresses, so only this very line goes. Its hidden copy is released with it unless
    // someone still holds the line, as the undo offer does.
    std::erase_if(Items, [&](const auto& l) { return l.get() == basketItem; });
}

void BasketManager::ClearBasket() { Items.clear(); }

// Takes the largest extent per axis over the single renderers, not the size of their common box:
// sizes (2, 1, 1) and (1, 3, 1) give 3 however far apart they stand. The result is 0 when nothing
// renders. It also changes its argument, removing mesh colliders from objects that have no
// renderer, so call it on a preview and not on the part itself.
float BasketManager::getSize(GameObject& a) {
    glm::vec3 largest(0.0f);
    a.visitSubtree([&](GameObject& o) {
        if (auto* renderer = o.getComponent<engine::MeshRenderer>()) {
            largest = glm::max(largest, renderer->bounds().size());
        } else if (auto* collider = o.getComponent<engine::MeshCollider>()) {
            o.removeComponent(*collider);
        }
    });
    return std::max({largest.x, largest.y, largest.z});
}

void BasketManager::SetEmptyBasketMessageVisibility(bool show) {
    // The empty-basket message may be hidden, which find would pass over.
    if (GameObject* message = GameObject::findIncludingInactive("NoItems")) message->setActive(show);
}

void BasketManager::DrawBasketItems() {
    GameObject* content = GameObject::find("ContentPanel");
    if (!content) {
        Log::line("[BasketManager] The basket scene has no 'ContentPanel' for the rows.");
        return;
    }
    if (!basketItemTemplate) {
        Log::line("[BasketManager] The row template 'prefabs/UI/BasketListItem' is missing.");
        return;
    }
    for (const auto& line : Items) drawRow(line, *content);
    layoutRows();
}

void BasketManager::redrawRows() {
    GameObject* content = GameObject::find("ContentPanel");
    if (!content) return;
    for (const auto& child : content->children())
        if (child->getComponent<Basket::BasketController>() && !child->destroyPending()) GameObject::destroy(*child);
    if (!Items.empty()) DrawBasketItems();
    // Covers the empty basket, where DrawBasketItems is skipped and the panel would keep its old
    // height.
    layoutRows();
    SetEmptyBasketMessageVisibility(Items.empty());
}

std::string BasketManager::rowName(std::size_t index) {
    return index == 0 ? std::string(kRowName) : std::string(kRowName) + " (" + std::to_string(index) + ")";
}

void BasketManager::drawRow(const std::shared_ptr<BasketItem>& line, GameObject& content) {
    GameObject& row = GameObject::instantiate(*basketItemTemplate);
    // Provisional: the count may include rows waiting to be destroyed, and layoutRows numbers the
    // rows again afterwards.
    row.setName(rowName(content.childCount()));
    if (auto* controller = row.getComponent<Basket::BasketController>()) {
        controller->basketItem = line;
        // A static method, so the row keeps no pointer to a manager; BM is looked up when the
        // button is pressed.
        controller->takeOut = &BasketManager::takeOutRow;
    }
    setChildText(row, "part number", line->text());
    setChildText(row, "machineName", line->machineName());
    if (GameObject* amount = row.findChild("amount"))
        if (auto* label = amount->getComponent<engine::Text>()) label->show({"common.count", {{"value", static_cast<std::int64_t>(line->amount())}}});
    row.setParent(&content, true);
    // Set after the parenting, so that the scale is 1 relative to the panel whatever the template
    // or setParent left there.
    row.transform().setLocalScale(glm::vec3(1.0f));
    const glm::vec3 at = row.transform().localPosition();
    row.transform().setLocalPosition(glm::vec3(at.x, at.y, 1.0f));

    GameObject* hidden = line->item().get();
    GameObject* marker = row.findChild("Cube");
    GameObject* placeholder = row.findChild("Placeholder");
    if (!hidden) {
        if (placeholder) placeholder->setActive(true);
        return;
    }
    GameObject& preview = GameObject::instantiate(*hidden, &row, true);
    const glm::vec3 spot = marker ? marker->transform().localPosition() : glm::vec3(0.0f);
    preview.transform().setLocalPosition(spot);
    const float size = getSize(preview);
    if (!(size > 0.0f) || !std::isfinite(size)) {
        // Nothing renders: an unbounded scale would draw nothing useful; the row shows an icon.
        if (placeholder) placeholder->setActive(true);
        return;
    }
    // The viewer draws a selected group flat; the copy may have been taken so.
    preview.visitSubtree([](GameObject& o) {
        auto* renderer = o.getComponent<engine::MeshRenderer>();
        if (!renderer) return;
        for (std::size_t i = 0; i < renderer->sharedMaterials().size(); ++i)
            if (renderer->sharedMaterials()[i] && renderer->sharedMaterials()[i]->shaderName() != "Standard")
                renderer->materials()[i]->setShader("Standard");
    });
    // Brings parts of any size to the same drawn size, as size times scale is always 75: a size of
    // 5 gives 15, a size of 150 gives 0.5.
    const float s = (25.0f / size) * 3.0f;
    preview.transform().setLocalScale(glm::vec3(s));
    // Turned as the marker is turned, so the preview shows the part from above and aside rather
    // than one flat face.
    if (marker) preview.transform().setLocalRotation(marker->transform().localRotation() * preview.transform().localRotation());
    // A group's origin is often its machine's origin, away from its parts: centre the drawn box
    // on the marker so the preview sits inside its row.
    engine::Bounds box;
    // Measured only now, because the scale and rotation set above both change the drawn box.
    for (auto* r : preview.getComponentsInChildren<engine::MeshRenderer>(true)) box.encapsulate(r->bounds());
    if (!box.empty()) {
        const glm::vec3 centre = row.transform().inverseTransformPoint(box.center());
        // Shifts the origin by the distance from box centre to marker, in row coordinates. With
        // the marker at x = 10 and the centre at 14, the origin goes to 10 + (10 - 14) = 6 and the
        // centre lands on 10.
        preview.transform().setLocalPosition(spot + (spot - centre));
    }
    // The hidden copy is kept inactive, so its clone is switched on here, once it has its size and
    // place.
    preview.setActive(true);
}

std::optional<std::size_t> BasketManager::takeOutRow(const std::shared_ptr<BasketItem>& line) {
    std::optional<std::size_t> index;
    if (line && BM) {
        // Looked up before the line is erased, since this index is where an undo puts it back.
        const auto at = std::find(BM->Items.begin(), BM->Items.end(), line);
        if (at != BM->Items.end()) index = static_cast<std::size_t>(at - BM->Items.begin());
        BM->RemoveItemFromBasket(line.get());
    }
    // The empty-basket message shows once the last row is gone.
    layoutRows();
    if (BM) SetEmptyBasketMessageVisibility(BM->Items.empty());
    return index;
}

void BasketManager::layoutRows() {
    GameObject* content = GameObject::find("ContentPanel");
    if (!content) return;
    float y = 0.0f;
    std::size_t index = 0;
    for (const auto& child : content->children()) {
        // A row on its way out can still be listed as a child; skipping it is what closes the gap.
        if (child->destroyPending()) continue;
        // Names follow the rows on screen, also after a removal: "BasketListItem (1)" is always
        // the second row.
        if (child->getComponent<Basket::BasketController>()) child->setName(rowName(index++));
        // Comes after the naming, so a hidden row uses up a number but takes no height.
        if (!child->activeSelf()) continue;
        auto* rect = child->getComponent<engine::RectTransform>();
        if (!rect) continue;
        // Rows run downwards, which is negative y: heights of 100 with a spacing of 10 would give
        // 0, -110 and -220.
        rect->anchoredPosition.y = -y;
        y += rect->sizeDelta.y + kRowSpacing;
    }
    // The last row added a spacing with nothing below it, so that is taken off: 330 becomes 320 in
    // the same example. Without rows the difference would be negative, and max holds the height at
    // 0.
    if (auto* panel = content->getComponent<engine::RectTransform>()) panel->sizeDelta.y = std::max(0.0f, y - kRowSpacing);
}
