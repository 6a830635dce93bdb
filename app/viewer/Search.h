#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/viewer/PartNameIndex.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"

namespace engine {
class InputField;
}

// The viewer's part search. The search button opens the field, searches the typed name, or
// closes the field when it is empty. A name is looked up exactly (capitals count; a text with
// "/" is a path of names) among the displayed model's active parts; the part found is shown
// alone as a new, undoable view, else the overlay "nothingFound" says so. While the user types,
// up to eight suggestions (case- and accent-insensitive) are listed under the field; tapping one
// searches exactly that name. On a keyboard the field has the focus once open, Enter searches,
// the arrows move through the suggestions and Escape closes them, then the field. The nothing-found card
// lists the suggestions too, each a tap away.
class Search : public engine::Component {
public:
    engine::Handle<engine::GameObject> SearchInputField;     // "InputField"
    engine::Handle<engine::GameObject> ClearButton;          // "ClearButton"
    engine::Handle<engine::GameObject> NothingFoundOverlay;  // "nothingFound"
    engine::Handle<engine::InputField> Input;                // the text input of "InputField"
    engine::Handle<engine::GameObject> SuggestionList;       // "Suggestions": rows Suggestion0..7, each with a "Label"

    void start() override;
    void onDestroy() override;
    // Up and down move through the suggestions while the field is being edited.
    void update() override;

    void search();
    void OnSearchInputChanged();
    void EmptyInputField();
    void CloseNothingFoundOverlay();
    void SetDialogVisibility(engine::GameObject* obj, bool state);
    // The suggestion row with this index was tapped: search exactly the name it shows.
    void searchSuggestion(std::int32_t index);

    // The suggestions listed now, best first.
    const std::vector<std::string>& suggestions() const { return suggestions_; }
    // The suggestion picked with the arrow keys, or -1.
    std::int32_t highlighted() const { return highlighted_; }

private:
    void refreshSuggestions();
    void showSuggestionRows();
    // Shows the part alone; false when the displayed model holds no such part.
    bool showPart(engine::GameObject* found);
    void closeField();
    // Escape in the field.
    void cancel();
    void focusField();
    // Enter in the field: the highlighted suggestion, else the typed name, as the button searches.
    void submit();
    void showNothingFound();
    const PartNameIndex& index();

    std::vector<std::string> suggestions_;
    PartNameIndex index_;
    // What the index was built from: the displayed model and the step it shows (the same
    // objects come back in other views, and a hide changes the model in place).
    std::uint64_t indexedModel_ = 0;
    std::uint64_t indexedVersion_ = 0;
    int listener_ = 0;
    int submitListener_ = 0;
    int cancelListener_ = 0;
    std::int32_t highlighted_ = -1;
};
