/*
 * Turns typed text into a part shown alone in the viewer. Each change of the text refills
 * suggestions_ from a name index of the displayed model, and the rows under the field, the arrow
 * keys, Enter and the nothing-found card all read that one list. highlighted_ is a position in it
 * and goes back to -1 whenever the list is cleared or replaced. The typed name and a picked
 * suggestion both end in showPart(), which hands the part to the main camera's ClickEvent. start()
 * has to run first, since it fills the handles and registers the listeners that drive the rest.
 */
#include "app/viewer/Search.h"

#include <algorithm>

#include "app/viewer/ClickEvent.h"
#include "app/viewer/PartLocator.h"
#include "app/viewer/RuntimeController.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Theme.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

using engine::GameObject;
using engine::Log;

namespace {

constexpr float kListPadding = 8.0f;  // below the last suggestion row, canvas units
constexpr float kNothingFoundHeight = 420.0f;  // the card without suggestions
constexpr float kAlternativeRow = 92.0f;       // one suggestion row on it
constexpr engine::Color kHighlightRow = engine::Color::hex(0xDCE7F5);  // a light tint of the primary blue

engine::Handle<GameObject> handleOf(GameObject* o) { return o ? o->handle() : engine::Handle<GameObject>(); }

}  // namespace

void Search::start() {
    NothingFoundOverlay = handleOf(GameObject::find("nothingFound"));
    GameObject* field = GameObject::find("InputField");
    SearchInputField = handleOf(field);
    ClearButton = handleOf(GameObject::find("ClearButton"));
    SuggestionList = handleOf(GameObject::find("Suggestions"));
    std::string missing;
    // Collects the problems into one text separated by commas, so a single log line names them
    // all.
    auto note = [&](const char* what) { missing += (missing.empty() ? "" : ", ") + std::string(what); };
    if (!NothingFoundOverlay) note("'nothingFound' was not found");
    if (!field) note("'InputField' was not found");
    if (!ClearButton) note("'ClearButton' was not found");
    if (auto* input = field ? field->getComponent<engine::InputField>() : nullptr) {
        Input = input->handle<engine::InputField>();
        // The listeners capture this, so their ids are kept for onDestroy(): one left registered
        // would call into a destroyed component if the field outlived it.
        listener_ = input->onValueChanged.addListener([this](const engine::OpArg&) { OnSearchInputChanged(); });
        submitListener_ = input->onSubmit.addListener([this](const engine::OpArg&) { submit(); });
        cancelListener_ = input->onCancel.addListener([this](const engine::OpArg&) { cancel(); });
        input->cancelOnBack = true;
    } else if (field) {
        note("'InputField' has no text input field");
    }
    if (!missing.empty()) Log::line("[Search] Something went wrong initializing the fields [CLICK HERE FOR INFO]: /n/n" + missing);
    SetDialogVisibility(NothingFoundOverlay.get(), false);
    SetDialogVisibility(SearchInputField.get(), false);
    SetDialogVisibility(ClearButton.get(), false);
    // suggestions_ is still empty here, so this hides the list.
    showSuggestionRows();
}

void Search::onDestroy() {
    // Null when the input was destroyed before this component; there is then nothing left to
    // unregister from.
    if (engine::InputField* input = Input.get()) {
        input->onValueChanged.removeListener(listener_);
        input->onSubmit.removeListener(submitListener_);
        input->onCancel.removeListener(cancelListener_);
    }
}

void Search::SetDialogVisibility(GameObject* obj, bool state) {
    if (!obj) {
        Log::line("[Search:SetDialogVisibility] Couldn't switch active state. Object was not found.");
        return;
    }
    obj->setActive(state);
    Log::line(std::string("[Search:SetDialogVisibility] Set active state to '") + (state ? "active" : "inactive") + "' for '" +
              obj->name() + "'.");
}

void Search::OnSearchInputChanged() {
    engine::InputField* input = Input.get();
    if (!input) return;
    if (GameObject* clear = ClearButton.get()) clear->setActive(!input->text().empty());
    refreshSuggestions();
}

void Search::EmptyInputField() {
    if (engine::InputField* input = Input.get()) input->setText("");
}

void Search::CloseNothingFoundOverlay() { SetDialogVisibility(NothingFoundOverlay.get(), false); }

// The state of the field picks the branch: closed, open and empty, or open with text. After a
// failed search the text, the field and suggestions_ all stay, because showNothingFound() offers
// those suggestions and the user can correct the name.
void Search::search() {
    GameObject* field = SearchInputField.get();
    GameObject* clear = ClearButton.get();
    if (!field && !clear) {
        Log::line("[Search] Could not perform search operation, 'SearchInputField' & 'ClearButton' references are both missing.");
        return;
    }
    if (!field || !clear) {
        Log::line(std::string("[Search] Could not perform search operation, '") + (!field ? "SearchInputField" : "ClearButton") +
                  "' reference is missing.");
        return;
    }
    if (!field->activeSelf()) {
        // The first press only opens the field.
        SetDialogVisibility(field, true);
        index();  // built now, so that every key press only queries it
        // The field may open with text left from last time, so its suggestions are worked out
        // without waiting for a key press.
        refreshSuggestions();
        // Has to follow the call that activates the field, as focusField() passes over an inactive
        // one.
        focusField();
        return;
    }
    engine::InputField* input = Input.get();
    if (!input || input->text().empty()) {
        closeField();
        return;
    }
    GameObject* found = PartLocator::find(input->text());
    if (!showPart(found)) {
        showNothingFound();
        return;
    }
    input->setText("");
    closeField();
}

void Search::showNothingFound() {
    SetDialogVisibility(NothingFoundOverlay.get(), true);
    Log::line("[Search] Displaying NothingFoundOverlay object.");
    // The names the user may have meant, each a tap away.
    GameObject* overlay = NothingFoundOverlay.get();
    GameObject* list = overlay ? overlay->findChild("Card/Alternatives") : nullptr;
    if (!list) return;
    list->setActive(!suggestions_.empty());
    // Limited by the suggestions and by the rows the card has. Three suggestions with enough rows
    // make the card 420 + 3 * 92 = 696 units high, and none sets it back to 420.
    const std::size_t rows = std::min(suggestions_.size(), list->childCount());
    // The card grows by the rows it lists.
    if (GameObject* card = overlay->findChild("Card"))
        if (auto* rect = card->getComponent<engine::RectTransform>())
            rect->sizeDelta.y = kNothingFoundHeight + static_cast<float>(rows) * kAlternativeRow;
    // Goes through all the rows and not just the used ones, so that names left from an earlier
    // failed search are hidden and emptied.
    for (std::size_t i = 0; i < list->childCount(); ++i) {
        GameObject& row = list->child(i);
        row.setActive(i < suggestions_.size());
        if (GameObject* label = row.findChild("Label"))
            if (auto* text = label->getComponent<engine::Text>()) text->text = i < suggestions_.size() ? suggestions_[i] : "";
    }
    if (GameObject* message = overlay->findChild("Card/Message"))
        if (auto* text = message->getComponent<engine::Text>())
            text->show({suggestions_.empty() ? "viewer.noPartOnScreen" : "viewer.didYouMean", {}});
}

void Search::focusField() {
    GameObject* field = SearchInputField.get();
    // Checks the parents too: the field's own flag may be on while a canvas above it is hidden.
    if (field && field->activeInHierarchy()) engine::EventSystem::setSelected(field);
}

void Search::submit() {
    GameObject* field = SearchInputField.get();
    if (!field || !field->activeSelf()) return;
    if (highlighted_ >= 0) {
        searchSuggestion(highlighted_);
        return;
    }
    // A closed field was turned away above, so Enter can search, or close an empty field, but does
    // not open one.
    search();
}

void Search::update() {
    engine::InputField* input = Input.get();
    if (!input || !input->isFocused() || suggestions_.empty()) return;
    const auto count = static_cast<std::int32_t>(suggestions_.size());
    // The keys work on a copy, so several presses in one frame all count and the rows are redrawn
    // once. With 8 suggestions and nothing highlighted (-1), Down gives 0 and Up gives 7; Down
    // from 7 wraps to 0 and Up from 0 to 7. The list is not empty here, so count - 1 is a valid
    // position.
    std::int32_t next = highlighted_;
    for (engine::Key k : engine::Input::state().keys) {
        if (k == engine::Key::Down) next = next + 1 >= count ? 0 : next + 1;
        if (k == engine::Key::Up) next = next <= 0 ? count - 1 : next - 1;
    }
    if (next == highlighted_) return;
    highlighted_ = next;
    showSuggestionRows();
}

void Search::searchSuggestion(std::int32_t index) {
    // The index comes from the caller, so a row beyond the present suggestions does nothing.
    if (index < 0 || static_cast<std::size_t>(index) >= suggestions_.size()) return;
    // The name as it stands: a suggested name that holds "/" is a name, not a path.
    const std::string name = suggestions_[static_cast<std::size_t>(index)];
    if (!showPart(PartLocator::findByName(name))) {
        showNothingFound();
        return;
    }
    if (engine::InputField* input = Input.get()) input->setText("");
    // The tap may have come from the nothing-found card itself, which must then go. The check
    // avoids a log line for a card that is already closed.
    if (GameObject* overlay = NothingFoundOverlay.get(); overlay && overlay->activeSelf()) CloseNothingFoundOverlay();
    closeField();
}

bool Search::showPart(GameObject* found) {
    GameObject* model = PartLocator::displayedModel();
    // Only the model's parts: its root is the machine (or a search holder), not a part.
    if (!found || found == model) return false;
    ClickEvent* click = ClickEvent::ofMainCamera();
    // Without a ClickEvent on the main camera the part cannot be shown, and the callers treat this
    // like a name that was not found.
    if (!click) return false;
    click->setParentsSearch(*found);
    return true;
}

void Search::cancel() {
    // Escape closes the open suggestions first and keeps the field for typing; the next one
    // closes the field.
    if (suggestions_.empty()) {
        closeField();
        return;
    }
    suggestions_.clear();
    highlighted_ = -1;
    showSuggestionRows();
    // Selects the field again so that editing can go on; update() reads the arrow keys only while
    // the input is focused.
    focusField();
}

// Leaves the text alone. Both successful searches empty it first, while closing with Escape can
// leave it for the next opening.
void Search::closeField() {
    SetDialogVisibility(SearchInputField.get(), false);
    suggestions_.clear();
    highlighted_ = -1;
    showSuggestionRows();
}

// Rebuilds only when the model's id or the view version differs from the last call, so a key press
// normally costs one query. Zero stands for no model or no controller and is also the starting
// value, which fits the index that is empty at first. The reference is to the member, so use the
// result before calling this again.
const PartNameIndex& Search::index() {
    GameObject* model = PartLocator::displayedModel();
    const std::uint64_t id = model ? model->id() : 0;
    const std::uint64_t version = RuntimeController::RC ? RuntimeController::RC->viewVersion() : 0;
    if (id != indexedModel_ || version != indexedVersion_) {
        if (model) index_.rebuild(*model);
        else index_.clear();
        indexedModel_ = id;
        indexedVersion_ = version;
    }
    return index_;
}

void Search::refreshSuggestions() {
    engine::InputField* input = Input.get();
    GameObject* field = SearchInputField.get();
    // Cleared before the test below, so a closed field, an empty text or a missing input ends with
    // an empty, hidden list. The highlight goes too, as its number would point at a different name
    // in the new list.
    suggestions_.clear();
    highlighted_ = -1;
    if (input && field && field->activeSelf() && !input->text().empty()) suggestions_ = index().suggest(input->text());
    showSuggestionRows();
}

void Search::showSuggestionRows() {
    GameObject* list = SuggestionList.get();
    if (!list) return;
    list->setActive(!suggestions_.empty());
    // Holds the lower edge of the lowest used row. Positions run negative downwards, so a last row
    // at y = -48 that is 48 high gives 96, and the list becomes 96 + 8 = 104 units high.
    float bottom = 0.0f;  // the list's height follows its rows
    for (std::size_t i = 0; i < list->childCount(); ++i) {
        GameObject& row = list->child(i);
        const bool used = i < suggestions_.size();
        row.setActive(used);
        if (!used) continue;
        if (auto* rect = row.getComponent<engine::RectTransform>())
            bottom = std::max(bottom, -rect->anchoredPosition.y + rect->sizeDelta.y);
        if (GameObject* label = row.findChild("Label"))
            if (auto* text = label->getComponent<engine::Text>()) text->text = suggestions_[i];
        // The row the arrows picked stands out, as under a pointer.
        if (auto* image = row.getComponent<engine::Image>())
            image->color = static_cast<std::int32_t>(i) == highlighted_ ? kHighlightRow : engine::Theme::current().surface;
    }
    // With no row in use bottom stays 0 and the old height is kept, which does not show because
    // the list is hidden.
    if (auto* rect = list->getComponent<engine::RectTransform>(); rect && bottom > 0.0f) rect->sizeDelta.y = bottom + kListPadding;
}
