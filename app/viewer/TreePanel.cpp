/*
 * Shows the displayed model as a scrolling tree whose rows select, expand and hide its parts. A
 * pool of row objects is reused: layoutRows() binds each slot to the tree row now at its place, so
 * the number of row objects follows the panel's height and not the size of the model. While the
 * panel is open, update() rebuilds the tree for a new model, then follows the viewer's selection,
 * then lays out the rows, and each step relies on the one before. Node numbers index tree_.nodes()
 * while row numbers index tree_.rows(), the list as shown now, so the two must not be mixed.
 */
#include "app/viewer/TreePanel.h"

#include <algorithm>
#include <cmath>

#include "app/viewer/ClickEvent.h"
#include "app/viewer/RuntimeController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Icon.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Theme.h"

using engine::GameObject;
using engine::Log;

namespace {

constexpr engine::Color kSelectedRow = engine::Color::hex(0xE3ECF7);
constexpr float kLabelStart = 76.0f;  // after the expander
constexpr float kLabelEnd = 204.0f;   // before the count and the eye
constexpr float kLeafLabelEnd = 92.0f;  // before the eye: a part has no count

// Accepts a null object or a missing child and gives null back, so lookups can be nested without
// checks between them.
template <class T>
T* componentOf(GameObject* o, const char* child = nullptr) {
    GameObject* target = o && child ? o->findChild(child) : o;
    return target ? target->getComponent<T>() : nullptr;
}

// An object that is null or has no Button is passed over. The button keeps the action, so whatever
// it captures must live as long as the button can be clicked.
void onClick(GameObject* o, std::function<void()> action) {
    if (auto* b = componentOf<engine::Button>(o))
        b->onClick.addListener([action = std::move(action)](const engine::OpArg&) { action(); });
}

}  // namespace

void TreePanel::start() {
    if (!rowTemplate) rowTemplate = engine::Resources::loadTemplate("prefabs/UI/TreeRow");
    if (GameObject* list = gameObject().findChild("TreeList")) list_ = list->handle();
    if (GameObject* c = gameObject().findChild("TreeList/Content")) content_ = c->handle();
    if (auto* rect = gameObject().getComponent<engine::RectTransform>()) {
        // The position at start is taken as the open one, so it must be read before slide() first
        // moves the panel. A panel 400 units wide gets closedX_ = -464, its width and 64 more to
        // the left.
        openX_ = rect->anchoredPosition.x;
        closedX_ = -rect->sizeDelta.x - 64.0f;
    }
    // The event's argument is a variant, and the filter changes only when it holds a string.
    if (auto* field = componentOf<engine::InputField>(gameObject().findChild("TreeFilter")))
        field->onValueChanged.addListener([this](const engine::OpArg& text) {
            if (const auto* s = std::get_if<std::string>(&text)) setFilter(*s);
        });
    onClick(gameObject().findChild("TreeClose"), [this] { close(); });
    // Applies position, alpha and raycast blocking at once instead of leaving the panel as the
    // scene placed it until the first update().
    slide(0.0f);
}

void TreePanel::Toggle() {
    if (open_) close();
    else open();
}

void TreePanel::open() {
    open_ = true;
    // The same steps as in update(), done now so that the rows are right as the panel starts to
    // move and the logged count belongs to the current model.
    rebuildIfModelChanged();
    followSelection();
    layoutRows();
    Log::line("[TreePanel] The assembly tree is open (" + std::to_string(tree_.nodes().size()) + " objects).");
}

void TreePanel::close() {
    open_ = false;
    // Ends editing, so that typing does not go on into a filter that is sliding out of view.
    if (auto* field = componentOf<engine::InputField>(gameObject().findChild("TreeFilter"))) field->deactivateInputField();
}

void TreePanel::update() {
    // Comes before the test of open_, because a closing panel still has to move out.
    slide(engine::Time::deltaTime());
    if (!open_) return;
    rebuildIfModelChanged();
    followSelection();
    layoutRows();
}

void TreePanel::slide(float dt) {
    const float target = open_ ? 1.0f : 0.0f;
    const float step = kSlideSeconds > 0.0f ? dt / kSlideSeconds : 1.0f;
    shown_ = shown_ < target ? std::min(target, shown_ + step) : std::max(target, shown_ - step);
    // Eases both ends of the movement: shown_ = 0.25 gives 0.0625 * 2.5 = about 0.16, and 0.5
    // gives 0.5. shown_ itself stays linear, so a toggle halfway turns the panel round from where
    // it is.
    const float eased = shown_ * shown_ * (3.0f - 2.0f * shown_);
    if (auto* rect = gameObject().getComponent<engine::RectTransform>()) rect->anchoredPosition.x = closedX_ + (openX_ - closedX_) * eased;
    auto* group = gameObject().getComponent<engine::CanvasGroup>();
    if (!group) group = &gameObject().addComponent<engine::CanvasGroup>();
    // Alpha is no fade here: the panel is opaque until it is fully out. Raycasts follow open_
    // instead, so a closing panel stops taking taps at once.
    group->alpha = shown_ > 0.0f ? 1.0f : 0.0f;
    group->blocksRaycasts = open_;
}

void TreePanel::rebuildIfModelChanged() {
    GameObject* displayed = GameObject::findWithTag("machine");
    // Only a different model object leads to a rebuild. Parts hidden or shown within the same
    // model need none, since bindRow() reads their active state at every layout.
    if (displayed == tree_.root()) return;
    if (displayed) tree_.build(*displayed, true);
    else tree_.clear();
    // Makes followSelection() look the selection up in the new tree, even if the selected object
    // is the same as before.
    lastSelection_ = nullptr;
}

void TreePanel::followSelection() {
    ClickEvent* click = ClickEvent::ofMainCamera();
    GameObject* info = click ? click->infoCanvas.get() : nullptr;
    // With an info canvas, a part counts as selected only while that canvas is shown, so closing
    // the info panel also takes the mark off the row. Without one, correctParent alone decides.
    GameObject* selected = click && (!info || ClickEvent::infoCanvasShown(*info)) ? click->correctParent.get() : nullptr;
    // Acts only on a change; otherwise every frame would scroll back to the selected part and undo
    // the user's own scrolling and collapsing.
    if (selected == lastSelection_) return;
    lastSelection_ = selected;
    const int node = tree_.nodeOf(selected);
    if (node < 0) return;
    // Must come before scrollTo(), which does nothing for a node that has no row in the list.
    tree_.reveal(node);
    scrollTo(node);
}

void TreePanel::setFilter(const std::string& text) {
    tree_.setFilter(text);
    // Starts the new list at its top, as the old offset belonged to other rows.
    if (auto* c = content()) c->anchoredPosition.y = 0.0f;
    if (open_) layoutRows();
}

void TreePanel::toggleExpanded(int node) {
    // An unused pool slot carries -1, so the number is checked before it reaches the tree.
    if (node < 0 || node >= static_cast<int>(tree_.nodes().size())) return;
    tree_.toggle(node);
    layoutRows();
}

void TreePanel::selectNode(int node) {
    if (node < 0 || node >= static_cast<int>(tree_.nodes().size())) return;
    GameObject* object = tree_.node(node).object.get();
    ClickEvent* click = ClickEvent::ofMainCamera();
    if (!object || !click) return;
    if (node == 0) {
        // The level's root is the whole machine: like a tap on the model's root, it selects nothing
        // (no "Add to basket" for the machine itself) and clears what was selected.
        click->hideInfoCanvas();
        Log::line("[TreePanel] The root row selects nothing: " + object->name());
        return;
    }
    Log::line("[TreePanel] Selected from the tree: " + object->name());
    click->setParents(object->transform());
}

void TreePanel::toggleVisibility(int node) {
    // Node 0 is refused as well, unlike in selectNode(): it is the whole model, and its row shows
    // no eye.
    if (node <= 0 || node >= static_cast<int>(tree_.nodes().size()) || !RuntimeController::RC) return;
    GameObject* object = tree_.node(node).object.get();
    GameObject* displayed = tree_.root();
    // The tree catches up with the scene only in update() or open(). If another model has been
    // displayed since, the tap is dropped, so that no part of the old model is switched and saved
    // as a step.
    if (!object || !displayed || displayed != GameObject::findWithTag("machine")) return;
    // The step must not keep the selection's flat highlight.
    if (ClickEvent* click = ClickEvent::ofMainCamera()) click->deselectParts();
    const bool show = !object->activeSelf();
    object->setActive(show);
    Log::line(std::string("[TreePanel] ") + (show ? "Shown: " : "Hidden: ") + object->name());
    // As the hide button does: the model as it stands now becomes the new top memento.
    RuntimeController::RC->SaveDisplayedState(*displayed);
}

engine::RectTransform* TreePanel::viewport() const { return componentOf<engine::RectTransform>(list_.get()); }
engine::RectTransform* TreePanel::content() const { return componentOf<engine::RectTransform>(content_.get()); }

void TreePanel::scrollTo(int node) {
    const int row = tree_.rowOf(node);
    engine::RectTransform* v = viewport();
    engine::RectTransform* c = content();
    if (row < 0 || !v || !c) return;
    const float height = v->canvasRect().size().y;
    const float top = static_cast<float>(row) * rowHeight;
    // A reference, so the assignments below scroll the content. It moves by the least that brings
    // the whole row into view: with rows of 50 in a viewport of 500, row 12 starts at 600, and an
    // offset of 0 becomes 600 + 50 - 500 = 150. A row already in view changes nothing.
    float& offset = c->anchoredPosition.y;
    if (top < offset) offset = top;
    else if (top + rowHeight > offset + height) offset = top + rowHeight - height;
}

void TreePanel::ensurePool() {
    engine::RectTransform* v = viewport();
    GameObject* c = content_.get();
    if (!v || !c || !rowTemplate) return;
    // One row more than fits, because an offset between two rows shows a piece of one at each end:
    // a viewport of 500 with rows of 50 needs 11. The pool never shrinks, so a lower viewport just
    // leaves spare slots.
    const auto wanted = static_cast<std::size_t>(std::ceil(v->canvasRect().size().y / rowHeight)) + 1;
    while (pool_.size() < wanted) {
        GameObject& row = GameObject::instantiate(*rowTemplate, c);
        row.setName("TreeRow");
        // The listeners keep the slot and read its node at the moment of the tap, since scrolling
        // binds the same row object to other nodes.
        const std::size_t slot = pool_.size();
        pool_.push_back({row.handle(), -1});
        onClick(&row, [this, slot] { selectNode(pool_[slot].node); });
        onClick(row.findChild("Expander"), [this, slot] { toggleExpanded(pool_[slot].node); });
        onClick(row.findChild("Eye"), [this, slot] { toggleVisibility(pool_[slot].node); });
    }
}

void TreePanel::layoutRows() {
    engine::RectTransform* c = content();
    engine::RectTransform* v = viewport();
    if (!c || !v) return;
    const auto& rows = tree_.rows();
    const float total = static_cast<float>(rows.size()) * rowHeight;
    c->sizeDelta.y = total;
    const float height = v->canvasRect().size().y;
    // Collapsing or filtering can leave the offset past the new end, so it is limited at each
    // layout. The inner max keeps the upper bound at 0 for a list shorter than the viewport;
    // std::clamp needs bounds in order.
    c->anchoredPosition.y = std::clamp(c->anchoredPosition.y, 0.0f, std::max(0.0f, total - height));
    ensurePool();
    // An offset of 130 with rows of 50 gives 2, so slot 0 shows row 2, slot 1 row 3 and so on.
    const int first = static_cast<int>(std::floor(c->anchoredPosition.y / rowHeight));
    for (std::size_t i = 0; i < pool_.size(); ++i) {
        Row& row = pool_[i];
        GameObject* o = row.object.get();
        if (!o) continue;
        const int index = first + static_cast<int>(i);
        const bool used = index >= 0 && index < static_cast<int>(rows.size());
        if (o->activeSelf() != used) o->setActive(used);
        // Unused slots are set to -1, which the tap handlers refuse and shownRows() leaves out.
        row.node = used ? rows[static_cast<std::size_t>(index)] : -1;
        if (used) bindRow(row, index);
    }
}

// Sets every part of the row anew, as the slot may have shown another node before. Needs a live
// row object and a valid node, both of which layoutRows() has made sure of.
void TreePanel::bindRow(Row& row, int rowIndex) {
    GameObject* o = row.object.get();
    const AssemblyTree::Node& n = tree_.node(row.node);
    GameObject* object = n.object.get();
    const float left = 8.0f + static_cast<float>(n.depth) * indent;
    if (auto* rect = o->getComponent<engine::RectTransform>()) {
        // Placed relative to the content, downwards from its top, so scrolling moves the content
        // and the rows along with it.
        rect->anchoredPosition.y = -static_cast<float>(rowIndex) * rowHeight;
        rect->sizeDelta.y = rowHeight - 4.0f;
    }
    if (auto* image = o->getComponent<engine::Image>())
        image->color = object && object == lastSelection_ ? kSelectedRow : engine::Theme::current().surface;

    GameObject* expander = o->findChild("Expander");
    const bool group = !n.children.empty();
    if (expander) {
        expander->setActive(group && !tree_.filtering());
        if (auto* rect = expander->getComponent<engine::RectTransform>()) rect->anchoredPosition.x = left;
        if (auto* icon = componentOf<engine::Icon>(expander, "Icon")) icon->icon = n.expanded ? "minus" : "plus";
    }
    if (auto* rect = componentOf<engine::RectTransform>(o, "Label")) {
        // Works for a label stretched across the row with its pivot in the middle: sizeDelta.x is
        // minus both margins, and the shift is half their difference. At depth 0 start is 8 + 76 =
        // 84, so a group gets -288 and -60, and a part without children gets -176 and -4.
        const float start = left + kLabelStart;
        const float end = group ? kLabelEnd : kLeafLabelEnd;
        rect->sizeDelta.x = -(start + end);
        rect->anchoredPosition.x = (start - end) * 0.5f;
    }
    // Reads the part's own flag, the one toggleVisibility() flips, so a part below a hidden group
    // keeps its open eye. An object that no longer exists counts as hidden.
    const bool visible = object && object->activeSelf();
    if (auto* label = componentOf<engine::Text>(o, "Label")) {
        label->text = n.name;
        label->color = visible ? engine::Theme::current().textPrimary : engine::Theme::current().textSecondary;
    }
    if (auto* count = componentOf<engine::Text>(o, "Count")) count->text = group ? std::to_string(n.children.size()) : "";
    if (GameObject* eye = o->findChild("Eye")) {
        eye->setActive(n.depth > 0);
        if (auto* icon = componentOf<engine::Icon>(eye, "Icon")) icon->icon = visible ? "eye" : "eyeClosed";
    }
}

std::vector<std::pair<GameObject*, int>> TreePanel::shownRows() const {
    std::vector<std::pair<GameObject*, int>> out;
    for (const Row& row : pool_)
        if (GameObject* o = row.object.get(); o && o->activeSelf() && row.node >= 0) out.emplace_back(o, row.node);
    // Sorted by place in the list, so callers get the rows from top to bottom whatever the order
    // of the slots. The pairs hold until the next layout, which may bind the same objects to other
    // nodes.
    std::sort(out.begin(), out.end(), [this](const auto& a, const auto& b) { return tree_.rowOf(a.second) < tree_.rowOf(b.second); });
    return out;
}
