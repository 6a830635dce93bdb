#include "engine/ui/FocusNavigator.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Messages.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiRaycaster.h"

namespace engine {
namespace {

bool s_ringShown = false;

ScrollRect* listAbove(const GameObject& o) {
    for (GameObject* p = o.parent(); p; p = p->parent())
        if (auto* list = p->getComponent<ScrollRect>(); list && list->enabled()) return list;
    return nullptr;
}

bool isAtOrBelow(const GameObject* o, const GameObject& top) {
    for (; o; o = o->parent())
        if (o == &top) return true;
    return false;
}

// Whether the keyboard reaches the control now (see order()).
bool reachable(Selectable& s) {
    const auto* rect = s.gameObject().getComponent<RectTransform>();
    if (!rect) return false;
    const UiRect r = rect->screenRect();
    if (r.size().x <= 0.0f || r.size().y <= 0.0f) return false;
    const glm::vec2 screen = Canvas::screenSize();
    const UiRect onScreen{glm::vec2(0.0f), screen};
    if (ScrollRect* list = listAbove(s.gameObject())) {
        const auto* listRect = list->gameObject().getComponent<RectTransform>();
        if (!listRect) return false;
        // Where in the list's viewport the control is, or would be scrolled to.
        const UiRect v = listRect->screenRect();
        const glm::vec2 probe = glm::clamp(r.center(), v.min + glm::vec2(1.0f), v.max - glm::vec2(1.0f));
        if (!onScreen.contains(probe)) return false;
        if (v.contains(r.center())) return UiRaycaster::selectableAt(r.center()) == &s;
        const auto hits = UiRaycaster::hitsAt(probe);
        return !hits.empty() && isAtOrBelow(hits.front(), list->gameObject());
    }
    return onScreen.contains(r.center()) && UiRaycaster::selectableAt(r.center()) == &s;
}

}  // namespace

std::vector<Selectable*> FocusNavigator::order() {
    // A scrolling list takes one place in the order, its viewport's, and its controls follow one
    // another there in their own reading order, wherever the list is scrolled to.
    struct Placed {
        Selectable* control = nullptr;
        ScrollRect* list = nullptr;
        UiRect rect;
    };
    const bool rtl = Messages::shared().rightToLeft();
    // Top to bottom by the top edges (stable: drawing order breaks ties), then into rows: an
    // element whose top lies above the middle of the row's first element shares its row, which
    // runs from the leading edge.
    auto readingOrder = [rtl](std::vector<Placed>& items) {
        std::stable_sort(items.begin(), items.end(), [](const Placed& a, const Placed& b) { return a.rect.max.y > b.rect.max.y; });
        for (std::size_t i = 0; i < items.size();) {
            std::size_t end = i + 1;
            while (end < items.size() && items[end].rect.max.y > items[i].rect.center().y) ++end;
            std::stable_sort(items.begin() + static_cast<std::ptrdiff_t>(i), items.begin() + static_cast<std::ptrdiff_t>(end),
                             [rtl](const Placed& a, const Placed& b) { return rtl ? a.rect.max.x > b.rect.max.x : a.rect.min.x < b.rect.min.x; });
            i = end;
        }
    };
    std::vector<Placed> top;
    std::vector<std::pair<ScrollRect*, std::vector<Placed>>> lists;
    for (Selectable* s : UiRaycaster::selectables()) {
        if (!s->isInteractable() || s->navigation == Selectable::Navigation::None || !reachable(*s)) continue;
        const Placed placed{s, nullptr, s->gameObject().getComponent<RectTransform>()->screenRect()};
        ScrollRect* list = listAbove(s->gameObject());
        if (!list) {
            top.push_back(placed);
            continue;
        }
        auto it = std::find_if(lists.begin(), lists.end(), [list](const auto& l) { return l.first == list; });
        if (it == lists.end()) {
            top.push_back({nullptr, list, list->gameObject().getComponent<RectTransform>()->screenRect()});
            lists.emplace_back(list, std::vector<Placed>{});
            it = lists.end() - 1;
        }
        it->second.push_back(placed);
    }
    readingOrder(top);
    std::vector<Selectable*> out;
    for (const Placed& p : top) {
        if (p.control) {
            out.push_back(p.control);
            continue;
        }
        auto& inList = std::find_if(lists.begin(), lists.end(), [&](const auto& l) { return l.first == p.list; })->second;
        readingOrder(inList);
        for (const Placed& q : inList) out.push_back(q.control);
    }
    return out;
}

Selectable* FocusNavigator::next(const Selectable* from, bool forward) {
    const auto controls = order();
    if (controls.empty()) return nullptr;
    const auto at = std::find(controls.begin(), controls.end(), from);
    if (at == controls.end()) return forward ? controls.front() : controls.back();
    const auto n = static_cast<std::ptrdiff_t>(controls.size());
    const auto i = at - controls.begin();
    return controls[static_cast<std::size_t>((i + (forward ? 1 : n - 1)) % n)];
}

bool FocusNavigator::move(bool forward) {
    GameObject* selected = EventSystem::selectedObject();
    const Selectable* from = selected ? selected->getComponent<Selectable>() : nullptr;
    Selectable* to = next(from, forward);
    s_ringShown = true;
    if (!to) return false;
    focus(*to);
    return true;
}

void FocusNavigator::focus(Selectable& control) {
    EventSystem::setSelected(&control.gameObject());
    ScrollRect* list = listAbove(control.gameObject());
    const auto* rect = control.gameObject().getComponent<RectTransform>();
    const auto* listRect = list ? list->gameObject().getComponent<RectTransform>() : nullptr;
    if (!listRect || !rect) return;
    // The least scroll that shows the whole control (its top, when it is taller than the list).
    const UiRect v = listRect->screenRect(), r = rect->screenRect();
    glm::vec2 delta(0.0f);
    if (r.min.y < v.min.y) delta.y = v.min.y - r.min.y;
    if (r.max.y + delta.y > v.max.y) delta.y = v.max.y - r.max.y;
    if (r.min.x < v.min.x) delta.x = v.min.x - r.min.x;
    else if (r.max.x > v.max.x) delta.x = v.max.x - r.max.x;
    if (delta != glm::vec2(0.0f)) list->scrollByPixels(delta);
}

bool FocusNavigator::ringShown() { return s_ringShown; }
void FocusNavigator::setRingShown(bool shown) { s_ringShown = shown; }

}  // namespace engine
