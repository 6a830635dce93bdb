#include "app/viewer/Breadcrumb.h"

#include <algorithm>

#include "app/viewer/RuntimeController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Utf8.h"
#include "engine/ui/AccessibleLabel.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Theme.h"

using engine::GameObject;

namespace {

// DejaVu Sans's mean advance for part names (capitals, digits, words), as a share of the font
// size: where each name's crumb lies over the one label without measuring glyphs.
constexpr float kAdvance = 0.6f;

std::size_t characters(const std::string& s) { return engine::Utf8::characters(s).size(); }

}  // namespace

void Breadcrumb::start() { rebuild(); }

void Breadcrumb::update() {
    const std::uint64_t version = RuntimeController::RC ? RuntimeController::RC->viewVersion() : 0;
    if (version != shownVersion_) rebuild();
}

void Breadcrumb::rebuild() {
    RuntimeController* rc = RuntimeController::RC;
    shownVersion_ = rc ? rc->viewVersion() : 0;
    levels_.clear();
    stackSizes_.clear();
    if (rc && !rc->Mementos.empty()) {
        const GameObject* model = rc->Mementos.front().machine.get();
        const std::string machineName = model ? model->name() : std::string();
        for (std::size_t i = 0; i < rc->Mementos.size(); ++i) {
            const MachineMemento& m = rc->Mementos[i];
            const GameObject* root = m.machine.get();
            if (!root) continue;
            std::string name;
            if (const GameObject* found = m.content.get()) {
                // A search result stands straight under the machine.
                levels_.assign(1, machineName);
                stackSizes_.assign(1, 1);
                name = found->name();
            } else if (root == model) {
                levels_.clear();
                stackSizes_.clear();
                name = machineName;
            } else {
                name = root->name();
            }
            // A hide keeps the level: the latest step that shows it is where its crumb leads.
            if (!levels_.empty() && levels_.back() == name && (m.content || root != model)) {
                stackSizes_.back() = i + 1;
                continue;
            }
            levels_.push_back(name);
            stackSizes_.push_back(i + 1);
        }
    }
    std::string text;
    for (std::size_t i = 0; i < levels_.size(); ++i) text += (i ? kSeparator : "") + levels_[i];
    if (GameObject* label = gameObject().findChild("Label"))
        if (auto* t = label->getComponent<engine::Text>()) t->text = text;
    layOut();
}

void Breadcrumb::layOut() {
    GameObject* label = gameObject().findChild("Label");
    auto* text = label ? label->getComponent<engine::Text>() : nullptr;
    const auto* rect = gameObject().getComponent<engine::RectTransform>();
    const float room = rect ? rect->canvasRect().size().x : 0.0f;
    std::size_t chars = 0;
    for (std::size_t i = 0; i < levels_.size(); ++i) chars += characters(levels_[i]) + (i ? characters(kSeparator) : 0);
    // The whole path on one line where it fits, in a smaller type down to the least size; a
    // longer one wraps, and its crumbs (which follow one line) step aside for the undo button.
    float em = engine::Theme::current().captionSize;
    if (chars > 0 && room > 0.0f) em = std::clamp(room / (static_cast<float>(chars) * kAdvance), engine::Theme::current().minTextSize, em);
    const bool oneLine = room <= 0.0f || static_cast<float>(chars) * em * kAdvance <= room;
    if (text) {
        text->fontSize = em;
        text->wrap = !oneLine;
    }
    const float separator = static_cast<float>(characters(kSeparator)) * em * kAdvance;
    float x = 0.0f;
    for (std::size_t i = 0;; ++i) {
        GameObject* crumb = gameObject().findChild("Crumb" + std::to_string(i));
        if (!crumb) break;
        // The last level is where the user is: no step back to it.
        const bool used = oneLine && i + 1 < levels_.size();
        crumb->setActive(used);
        if (i < levels_.size()) {
            // The crumb is drawn by the one label: it names itself for screen readers.
            auto* named = crumb->getComponent<engine::AccessibleLabel>();
            if (!named) named = &crumb->addComponent<engine::AccessibleLabel>();
            named->text = levels_[i];
            const float width = static_cast<float>(characters(levels_[i])) * em * kAdvance;
            if (auto* r = crumb->getComponent<engine::RectTransform>()) {
                r->anchoredPosition.x = x;
                r->sizeDelta.x = width;
            }
            x += width + separator;
        }
    }
}

void Breadcrumb::stepBackTo(std::int32_t index) {
    RuntimeController* rc = RuntimeController::RC;
    if (!rc || index < 0 || static_cast<std::size_t>(index) + 1 >= stackSizes_.size()) return;
    rc->UndoTo(stackSizes_[static_cast<std::size_t>(index)]);
}
