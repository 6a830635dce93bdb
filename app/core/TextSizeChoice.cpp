/*
 * Opens, closes and marks the list of text sizes in the settings. It stores nothing itself:
 * showCurrent() asks TextSize for the size in use each time, so the marks also fit a size that was
 * set elsewhere. A canvas, label or mark that the scene lacks is skipped.
 */
#include "app/core/TextSizeChoice.h"

#include "app/core/TextSize.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Text.h"

using engine::GameObject;

namespace {

// Found while hidden, too: the choice starts closed.
GameObject* choiceObject() {
    GameObject* canvas = GameObject::find("Canvas");
    return canvas ? canvas->findChild("TextSizeCanvas") : nullptr;
}

}  // namespace

void TextSizeChoice::start() {
    if (GameObject* choice = choiceObject()) choice->setActive(false);
    showCurrent();
}

void TextSizeChoice::open() {
    showCurrent();
    if (GameObject* choice = choiceObject()) choice->setActive(true);
}

void TextSizeChoice::close() {
    if (GameObject* choice = choiceObject()) choice->setActive(false);
}

void TextSizeChoice::choose(std::string percent) {
    // Text that names no choice is logged and changes nothing; in both cases the marks are
    // refreshed and the canvas closes.
    if (const auto p = TextSize::parse(percent)) TextSize::choose(*p);
    else engine::Log::line("[TextSize] No text size of \"" + percent + "\".");
    showCurrent();
    close();
}

void TextSizeChoice::showCurrent() {
    GameObject* choice = choiceObject();
    if (!choice) return;
    const auto now = TextSize::currentChoice();
    for (int percent : TextSize::kChoices) {
        const std::string name = "Card/" + std::to_string(percent);
        // "160 %" in German and French: the language's own way of writing a percentage.
        if (GameObject* label = choice->findChild(name + "/Label"))
            if (auto* text = label->getComponent<engine::Text>())
                text->show({"common.percent", {{"value", static_cast<double>(percent) / 100.0}}});
        // An empty optional equals no number, so at 150% every mark found is switched off; at 130%
        // only the one under "Card/130" is on.
        if (GameObject* mark = choice->findChild(name + "/Check")) mark->setActive(now == percent);
    }
}
