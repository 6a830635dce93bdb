#include "app/viewer/ClickEvent.h"

#include <optional>

#include "app/camera/CameraMovement.h"
#include "app/camera/PointerGesture.h"
#include "app/camera/RotateAxis.h"
#include "app/viewer/InfoCanvasDisplay.h"
#include "app/viewer/PartLocator.h"
#include "app/viewer/RuntimeController.h"
#include "app/viewer/tools/MeasureTool.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Text.h"

using engine::GameObject;
using engine::Log;
using engine::Transform;

namespace {

engine::Handle<GameObject> handleOf(GameObject* o) { return o ? o->handle() : engine::Handle<GameObject>(); }

bool hasRenderer(const GameObject& o) { return o.getComponent<engine::MeshRenderer>() != nullptr; }

// Active mesh renderers in the subtree (its root included), counted up to `enough`.
int activeRenderers(GameObject& o, int enough) {
    int n = 0;
    o.visitSubtree(
        [&](GameObject& visited) {
            if (hasRenderer(visited)) ++n;
            return n >= enough ? GameObject::Walk::Stop : GameObject::Walk::Into;
        },
        true);
    return n;
}

void setFirstShader(GameObject& o, const char* shader) {
    auto* renderer = o.getComponent<engine::MeshRenderer>();
    if (!renderer || renderer->sharedMaterials().empty()) return;
    // Only the renderer's own copy changes: neighbours sharing the material stay lit.
    if (renderer->sharedMaterials().front() && renderer->sharedMaterials().front()->shaderName() == shader) return;
    renderer->material().setShader(shader);
}

}  // namespace

void ClickEvent::start() {
    isolateBtn = handleOf(GameObject::find("SelectBtn"));
    hideBtn = handleOf(GameObject::find("HideBtn"));
    // The card's own label first: "Part" alone is a common name.
    GameObject* label = GameObject::find("InfoCanvas/Part");
    if (!label) label = GameObject::find("Part");
    if (label)
        if (auto* text = label->getComponent<engine::Text>()) part = text->handle<engine::Text>();
    infoCanvas = handleOf(GameObject::find("InfoCanvas"));
    addToBasketBtn = handleOf(GameObject::find("InfoCanvas/AddToBasket"));
    switchInfoCanvas(false);
}

ClickEvent* ClickEvent::ofMainCamera() {
    GameObject* camera = GameObject::find("Main Camera");
    return camera ? camera->getComponent<ClickEvent>() : nullptr;
}

void ClickEvent::update() {
    // Only a tap selects, in the frame it comes up: drags and pinches turn the model and leave
    // the selection alone.
    const std::optional<PointerGesture::Tap> tap = PointerGesture::tap();
    if (!tap) return;
    // While measuring a tap picks a point; the selection and the card stay as they are.
    if (const auto* measure = gameObject().getComponent<MeasureTool>(); measure && measure->measuring()) return;
    auto* camera = gameObject().getComponent<engine::Camera>();
    std::optional<engine::PhysicsHit> hit = camera ? PartLocator::hitAt(*camera, tap->position) : std::nullopt;
    if (tap->second) {
        // The second tap of a double tap: into empty space it brings the whole model back into
        // view; on a part the first tap has selected, and the view flies to the selection.
        if (!hit) fitView();
        else
            focusSelection();
        return;
    }
    if (hit) {
        setParents(hit->object->transform());
        Log::line("[ClickEvent] CLICKED: " + hit->object->name());
    } else {
        deselectParts();
        switchInfoCanvas(false);
        Log::line("[ClickEvent] Clicked nothing. If selected, deselected those parts.  InfoCanvas had been disabled.");
    }
}

void ClickEvent::fitView() {
    if (auto* orbit = gameObject().getComponent<CameraMovement>()) orbit->fitView();
}

void ClickEvent::focusSelection() {
    GameObject* selected = isLive(correctParent, selectionShownIn_);
    auto* orbit = gameObject().getComponent<CameraMovement>();
    if (!selected || !orbit) return;
    std::vector<engine::Bounds> boxes;
    for (auto* r : selected->getComponentsInChildren<engine::MeshRenderer>())
        if (const engine::Bounds b = r->bounds(); !b.empty()) boxes.push_back(b);
    if (boxes.empty()) return;
    orbit->focusOn(boxes);
    Log::line("[ClickEvent] Focus on " + selected->name());
}

bool ClickEvent::focusOn(GameObject& target) {
    setParents(target.transform());
    if (!isLive(correctParent, selectionShownIn_)) return false;
    focusSelection();
    return true;
}

void ClickEvent::showSize() {
    GameObject* selected = isLive(correctParent, selectionShownIn_);
    engine::Text* label = sizeLabel();
    if (!selected || !label) return;
    const glm::vec3 size = MeasureTool::ownSize(*selected);
    label->show(MeasureTool::sizeMessage(size));
    Log::line("[ClickEvent] Size of " + selected->name() + ": " + MeasureTool::formatSize(size));
}

engine::Text* ClickEvent::sizeLabel() const {
    GameObject* o = GameObject::find("InfoCanvas/SizeLabel");
    return o ? o->getComponent<engine::Text>() : nullptr;
}

std::int32_t ClickEvent::countParents(const Transform& child) {
    std::int32_t n = 0;
    for (const GameObject* o = child.gameObject().parent(); o; o = o->parent()) ++n;
    return n;
}

void ClickEvent::setParents(Transform& clicked) { evaluate(clicked.gameObject(), parentCount, correctParentCount); }

void ClickEvent::evaluate(GameObject& clicked, std::int32_t levelCount, std::int32_t groupCount) {
    origin = clicked.handle();
    const std::uint64_t shownIn = RuntimeController::RC ? RuntimeController::RC->displayGeneration() : 0;
    selectionShownIn_ = shownIn;
    deselectParts();
    // A fresh walk: nothing of an earlier tap may stand in for what this one finds.
    correctParent.reset();
    parent.reset();
    GameObject* t = &clicked;
    while (countParents(t->transform()) >= groupCount) {
        t = t->parent();
        correctParent = t->handle();
    }
    while (countParents(t->transform()) >= levelCount) {
        t = t->parent();
        parent = t->handle();
    }
    GameObject* level = parent.get();
    if (level && level->childCount() == 1 && &level->child(0) != &clicked) {
        // The level holds one child (a search result with sub-parts, a wrapper node): the level
        // moves one step down, so that the single child becomes the level's root, and the same
        // tap is evaluated there.
        hideParts(true);
        evaluate(clicked, levelCount + 1, groupCount + 1);
        return;
    }
    if (level && clicked.parent() == level) correctParent = clicked.handle();
    GameObject* selected = correctParent.get();
    // The displayed model's root itself (a root with a mesh), or the single child that the level
    // moves down to (the root of the level it opens): selected like a single mesh, and neither
    // hidden nor isolated, which would leave nothing to show.
    const bool isRoot = !level || (level->childCount() == 1 && &level->child(0) == &clicked);
    if (isRoot) {
        selected = &clicked;
        correctParent = clicked.handle();
    }
    if (!hasRenderer(*selected)) {
        correctBasketItem = correctParent;
        basketItemShownIn_ = shownIn;
    }

    switchInfoCanvas(true);
    setInfoCanvas();
    if (isRoot) {
        // Isolating or hiding the whole model would leave nothing to show.
        deselectParts();
        showOrHide(isolateBtn.get(), false);
        showOrHide(hideBtn.get(), false);
        return;
    }
    // Isolating makes sense where the selection holds a group of its own.
    for (Transform* child : GetComponentsInDirectChildren<Transform>(selected->transform())) {
        if (child->gameObject().childCount() > 0) {
            setButtonVisibility(false, false);
            return;
        }
    }
    setButtonVisibility(true, false);
}

void ClickEvent::setInfoCanvas() {
    deselectParts();
    // The size shown belongs to the part named before.
    if (engine::Text* size = sizeLabel()) size->text.clear();
    GameObject* selected = correctParent.get();
    if (engine::Text* label = part.get()) label->text = selected ? selected->name() : std::string();
    showBasketButton();
    GameObject* level = parent.get();
    if (!selected || !level || selected->parent() != level) return;
    if (selected->childCount() == 0) {
        // A single mesh keeps its lit material; the ring alone marks it.
        if (auto* renderer = selected->getComponent<engine::MeshRenderer>()) {
            renderer->highlight.outline = true;
            highlightedParts.push_back(selected->handle());
        }
        return;
    }
    // The selected group with every active mesh in it, drawn flat and ringed.
    selected->visitSubtree(
        [&](GameObject& o) {
            if (auto* renderer = o.getComponent<engine::MeshRenderer>()) {
                setFirstShader(o, "Unlit/Color");
                renderer->highlight.outline = true;
                highlightedParts.push_back(o.handle());
            }
        },
        true);
}

void ClickEvent::showBasketButton() {
    // The card never offers to add anything but the part it names.
    GameObject* button = addToBasketBtn.get();
    if (!button) return;
    GameObject* named = correctParent.get();
    const bool same = named && named == getBasketItemPart();
    showOrHide(button, same);
}

void ClickEvent::deselectParts() {
    for (const auto& h : highlightedParts)
        if (GameObject* o = h.get()) {
            setFirstShader(*o, "Standard");
            if (auto* renderer = o->getComponent<engine::MeshRenderer>()) renderer->highlight = {};
        }
    highlightedParts.clear();
}

void ClickEvent::hideParts(bool scriptCall) {
    GameObject* selected = isLive(correctParent, selectionShownIn_);
    if (scriptCall || !selected || selected->childCount() == 0 || !RuntimeController::RC) return;
    deselectParts();
    RuntimeController::RC->SaveMemento(selected->transform(), true);
}

void ClickEvent::hideThisPart() {
    GameObject* selected = isLive(correctParent, selectionShownIn_);
    GameObject* displayed = GameObject::findWithTag("machine");
    if (!selected || !displayed || selected == displayed || !RuntimeController::RC) return;
    deselectParts();
    selected->setActive(false);
    RuntimeController::RC->SaveDisplayedState(*displayed);
    switchInfoCanvas(false);
}

void ClickEvent::setButtonVisibility(bool forceHideIsolateBtn, bool ForceHideHideBtn) {
    GameObject* level = parent.get();
    bool isolate = level && !noChildren(GetComponentsInDirectChildren<Transform>(level->transform()));
    bool hide = true;
    if (forceHideIsolateBtn) isolate = false;
    if (ForceHideHideBtn) hide = false;
    showOrHide(isolateBtn.get(), isolate);
    showOrHide(hideBtn.get(), hide);
}

bool ClickEvent::noChildren(const std::vector<Transform*>& list) {
    for (const Transform* t : list)
        if (t->gameObject().childCount() > 0 && activeRenderers(t->gameObject(), 2) > 1) return false;
    return true;
}

void ClickEvent::setParentsSearch(GameObject& f) {
    if (!RuntimeController::RC) return;
    deselectParts();
    GameObject& holder = GameObject::create("machine Copy");
    // The found part itself goes under the holder while the view is shown, placed as it stands now.
    RuntimeController::RC->SaveSearchResult(holder, f);
    RuntimeController::RC->FocusOnActive();
    GameObject* displayed = GameObject::findWithTag("machine");
    if (auto* rotate = gameObject().getComponent<RotateAxis>(); rotate && displayed && displayed->childCount() > 0)
        rotate->setTarget(&displayed->child(0));
    if (displayed && displayed->childCount() > 0) selectFound(*displayed, displayed->child(0));
}

void ClickEvent::selectFound(GameObject& level, GameObject& found) {
    // As a tap on it: named on the card, and what the card's basket button adds, whether it is a
    // group or a single part (the user asked for it by name). It is the level's one child, so
    // neither Hide nor Isolate is offered.
    const std::uint64_t shownIn = RuntimeController::RC ? RuntimeController::RC->displayGeneration() : 0;
    origin = found.handle();
    parent = level.handle();
    correctParent = found.handle();
    correctBasketItem = found.handle();
    selectionShownIn_ = basketItemShownIn_ = shownIn;
    switchInfoCanvas(true);
    setInfoCanvas();
    deselectParts();
    showOrHide(isolateBtn.get(), false);
    showOrHide(hideBtn.get(), false);
}

void ClickEvent::hideInfoCanvas() {
    deselectParts();
    switchInfoCanvas(false);
}

GameObject* ClickEvent::getBasketItemPart() const {
    GameObject* item = isLive(correctBasketItem, basketItemShownIn_);
    return item && item->activeInHierarchy() ? item : nullptr;
}

void ClickEvent::updateParentCounts(std::int32_t newParentCount, std::int32_t newCorrectParentCount) {
    parentCount = newParentCount;
    correctParentCount = newCorrectParentCount;
}

GameObject* ClickEvent::isLive(const engine::Handle<GameObject>& h, std::uint64_t shownIn) {
    GameObject* o = h.get();
    if (!o || o->destroyPending()) return nullptr;
    // The model's objects outlive each view: one taken in an earlier view counts as none, even
    // when that object is on screen again.
    if (RuntimeController::RC && RuntimeController::RC->displayGeneration() != shownIn) return nullptr;
    GameObject* displayed = GameObject::findWithTag("machine");
    return displayed && (o == displayed || o->isDescendantOf(*displayed)) ? o : nullptr;
}

// The panel's own canvas is its display: switched off, nothing of it is drawn or hit, while the
// object stays active and can be found by name.
void ClickEvent::switchInfoCanvas(GameObject* panel, bool on) { InfoCanvasDisplay::set(panel, on); }

bool ClickEvent::infoCanvasShown(const GameObject& panel) { return InfoCanvasDisplay::shown(panel); }

void ClickEvent::showOrHide(GameObject* button, bool visible) {
    if (button) button->setActive(visible);
}
