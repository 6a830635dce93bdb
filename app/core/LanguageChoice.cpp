#include "app/core/LanguageChoice.h"

#include "app/core/Language.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Icon.h"
#include "engine/ui/Text.h"

using engine::GameObject;

namespace {

// Found while hidden, too: the choice starts closed.
GameObject* choiceObject() {
    GameObject* canvas = GameObject::find("Canvas");
    return canvas ? canvas->findChild("LanguageCanvas") : nullptr;
}

// "DE": the code fits the top bar's corner in every language and at every text size.
std::string shortName(const std::string& code) {
    std::string s = code;
    for (char& c : s) c = static_cast<char>(c - 'a' + 'A');
    return s;
}

}  // namespace

void LanguageChoice::start() {
    if (GameObject* choice = choiceObject()) choice->setActive(false);
    showCurrent();
}

void LanguageChoice::open() {
    showCurrent();
    if (GameObject* choice = choiceObject()) choice->setActive(true);
}

void LanguageChoice::close() {
    if (GameObject* choice = choiceObject()) choice->setActive(false);
}

void LanguageChoice::choose(std::string code) {
    Language::choose(code);
    showCurrent();
    close();
}

void LanguageChoice::showCurrent() {
    const std::string& now = Language::current();
    // The button shows the code of the language in use; the choice names each in its own words.
    if (GameObject* label = GameObject::find("LanguageButton/Label"))
        if (auto* text = label->getComponent<engine::Text>()) text->text = shortName(now);
    GameObject* choice = choiceObject();
    if (!choice) return;
    for (const char* code : Language::kCodes)
        if (GameObject* mark = choice->findChild(std::string("Card/") + code + "/Check")) mark->setActive(now == code);
}
