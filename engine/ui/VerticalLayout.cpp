#include "engine/ui/VerticalLayout.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {

namespace {

// The height the element needs for its wrapped text: its own, or that of a label stretched over it
// (a link, a button), less the label's insets.
float textHeight(const GameObject& o) {
    if (const auto* text = o.getComponent<Text>()) return text->wrap && text->enabled() ? text->measuredHeight() : 0.0f;
    float need = 0.0f;
    for (const auto& c : o.children()) {
        const auto* text = c->getComponent<Text>();
        const auto* rect = c->getComponent<RectTransform>();
        if (!text || !rect || !text->wrap || !text->enabled() || !c->activeSelf() || rect->anchorMin.y != 0.0f || rect->anchorMax.y != 1.0f) continue;
        need = std::max(need, text->measuredHeight() - rect->sizeDelta.y);
    }
    return need;
}

}  // namespace

void VerticalLayout::noteDesign() {
    // From the file's placements, top to bottom (code may have reordered the children already).
    struct Placed {
        GameObject* child;
        float top, height;
    };
    std::vector<Placed> placed;
    for (const auto& c : gameObject().children())
        if (const auto* rect = c->getComponent<RectTransform>())
            placed.push_back({c.get(), -rect->anchoredPosition.y - (1.0f - rect->pivot.y) * rect->sizeDelta.y, rect->sizeDelta.y});
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.top < b.top; });
    float bottom = 0.0f;  // below the top, of the child above
    for (const Placed& p : placed) {
        designed_.push_back({p.child->handle(), std::max(0.0f, p.top - bottom), p.height});
        bottom = p.top + p.height;
    }
}

float VerticalLayout::layout() {
    if (designed_.empty()) noteDesign();
    float y = 0.0f;
    // In the order the children stand now (code may reorder them), each with its own design.
    for (const auto& c : gameObject().children()) {
        GameObject* child = c.get();
        auto* rect = child->getComponent<RectTransform>();
        const auto d = std::find_if(designed_.begin(), designed_.end(), [&](const Designed& e) { return e.child.get() == child; });
        if (!rect || d == designed_.end() || !child->activeSelf()) continue;
        // Folded away (a group at alpha 0 is neither drawn nor hit): it takes no room either.
        if (const auto* group = child->getComponent<CanvasGroup>(); group && group->enabled() && group->alpha <= 0.0f) continue;
        float height = d->height;
        if (auto* nested = child->getComponent<VerticalLayout>(); nested && nested->enabled()) height = nested->layout();
        else height = std::max(d->height, textHeight(*child));
        y += d->gapAbove;
        rect->anchorMin.y = 1.0f;
        rect->anchorMax.y = 1.0f;
        rect->pivot.y = 1.0f;
        rect->anchoredPosition.y = -y;
        rect->sizeDelta.y = height;
        y += height;
    }
    y += paddingBottom;
    if (auto* own = gameObject().getComponent<RectTransform>(); own && own->anchorMin.y == own->anchorMax.y) own->sizeDelta.y = y;
    return y;
}

}  // namespace engine
