// The viewer's part search on the demo machine, and the suggestions' matching rules.
#include <gtest/gtest.h>

#include "app/viewer/PartNameIndex.h"
#include "app/viewer/Search.h"
#include "engine/ui/InputField.h"
#include "tests/viewer/PickingSupport.h"

using engine::GameObject;
using MachineList::Machine;

namespace {

// Every test gets a freshly opened demo machine, so the memento stack starts at 1. That is why the
// tests read 1 when nothing was searched and 2 after one successful search.
class DemoSearch : public Picking {
protected:
    void SetUp() override {
        open(std::make_shared<Machine>(0, "cratewise.glb", "Cratewise", 2));
        // A fatal failure here makes gtest skip the test body, so rc() is not used without a
        // controller.
        ASSERT_NE(RuntimeController::RC, nullptr);
    }
    Search& search() { return *GameObject::find("Search")->getComponent<Search>(); }
    // Goes through the pointer that Search holds, because a closed field cannot be found by name:
    // shown("InputField") is false then, yet the first test has to write text into it.
    engine::InputField& field() { return *search().Input; }
    // Opens the field (the first press), types, presses the search button again.
    void searchFor(const std::string& text) {
        // The same button opens a closed field and searches with an open one. After a miss the
        // field is still open, and an extra press here would search for the old text before the
        // new one is typed.
        if (!shown("InputField")) search().search();
        field().setText(text);
        search().search();
        t.frames(1);
    }
};

}  // namespace

TEST_F(DemoSearch, TheFirstPressOnlyOpensTheFieldAndAPressOnAnEmptyFieldClosesIt) {
    EXPECT_FALSE(shown("InputField"));
    EXPECT_FALSE(shown("ClearButton"));
    EXPECT_FALSE(shown("nothingFound"));
    // With text already present, only the field's closed state can make the first press an opening
    // one. Had the press searched, the roller would have been found and the memento count would be
    // 2.
    field().setText("CW-2111 Roller");  // text present while the field is closed
    search().search();
    EXPECT_TRUE(shown("InputField"));
    EXPECT_EQ(rc().Mementos.size(), 1u) << "nothing was searched";
    field().setText("");
    // The third role of the button: with the field open and empty it closes the field and searches
    // nothing.
    search().search();
    EXPECT_FALSE(shown("InputField"));
    EXPECT_TRUE(log.contains("[Search:SetDialogVisibility] Set active state to 'inactive' for 'InputField'."));
}

TEST_F(DemoSearch, AnExactNameShowsThatPartAloneAndUndoReturns) {
    searchFor("CW-2111 Roller");
    GameObject* model = displayed();
    // The result is shown under a root of its own whose only child is the part found. Tests
    // therefore check child(0) for the name, and the camera aims at that child instead of the
    // root.
    ASSERT_EQ(model->name(), "machine Copy");
    ASSERT_EQ(model->childCount(), 1u);
    EXPECT_EQ(model->child(0).name(), "CW-2111 Roller");
    EXPECT_LT(glm::length(model->transform().position()), 1e-4f);
    EXPECT_EQ(aimedAt(), &model->child(0));
    EXPECT_EQ(rc().Mementos.size(), 2u);
    EXPECT_TRUE(shown("stepBackBtn"));
    EXPECT_TRUE(shown("Reset"));
    EXPECT_FALSE(shown("InputField"));
    EXPECT_EQ(field().text(), "");
    EXPECT_FALSE(shown("nothingFound"));
    // Nothing of the search is left in the scene but the snapshot and the copy on screen.
    EXPECT_EQ(GameObject::findGameObjectsWithTag("machine").size(), 1u);

    rc().UndoMemento();
    t.frames(1);
    EXPECT_EQ(displayed()->name(), "Cratewise");
    EXPECT_NE(PartLocator::find("CW-1000 Frame"), nullptr);
}

TEST_F(DemoSearch, OnlyThePartsOnScreenAreFound) {
    struct Case {
        const char* text;
        const char* found;  // nullptr: nothing found
    };
    // Text with a slash is a path in which each name must be a direct child of the one before. A
    // relative path may start at any level, so "CW-2100 Roller Bed/CW-2111 Roller" matches
    // although the bed lies inside the conveyor. A leading slash starts at the root, so
    // "/Cratewise/CW-1000 Frame" matches and "/CW-1000 Frame" does not.
    const Case cases[] = {
        {"cw-2111 roller", nullptr},  // capitals count
        {"CW-2111 Roller ", nullptr},
        {"Main Camera", nullptr},     // the camera and the controls are not parts
        {"Canvas", nullptr},
        {"SearchButton", nullptr},
        {"Cratewise", nullptr},       // the machine itself is not a part of it
        {"CW-2000 Conveyor/CW-2100 Roller Bed", "CW-2100 Roller Bed"},
        {"CW-2100 Roller Bed/CW-2111 Roller", "CW-2111 Roller"},
        {"/Cratewise/CW-1000 Frame", "CW-1000 Frame"},
        {"/CW-1000 Frame", nullptr},
        {"CW-2000 Conveyor/CW-2111 Roller", nullptr},  // not a direct child
        {"CW-9001 Hex Bolt M8", "CW-9001 Hex Bolt M8"},  // in two groups: the first in tree order
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A case that found its part leaves only that part on screen, and the next case would then
        // search in it alone.
        rc().ResetViewer();
        t.frames(1);
        // The overlay outlives a later successful search, so one left by a missed case would fail
        // the next case that expects a result.
        search().CloseNothingFoundOverlay();
        // Without this, the overlay message of an earlier miss could satisfy the check below.
        log.clear();
        searchFor(c.text);
        if (c.found) {
            ASSERT_EQ(displayed()->name(), "machine Copy");
            EXPECT_EQ(displayed()->child(0).name(), c.found);
            EXPECT_FALSE(shown("nothingFound"));
        } else {
            // A miss leaves the model and the memento stack as they were, so there is no step to
            // undo.
            EXPECT_EQ(displayed()->name(), "Cratewise");
            EXPECT_TRUE(shown("nothingFound"));
            EXPECT_TRUE(log.contains("[Search] Displaying NothingFoundOverlay object."));
            // The field stays open with the text, for a correction.
            EXPECT_TRUE(shown("InputField"));
            EXPECT_EQ(field().text(), c.text);
            EXPECT_EQ(rc().Mementos.size(), 1u);
        }
    }
}

TEST_F(DemoSearch, AHiddenPartIsNotFound) {
    ASSERT_TRUE(tapInside("CW-5000 Control Cabinet"));
    ASSERT_TRUE(tapControl("HideBtn"));
    // The name searched is that of a part inside the hidden group, not of the group: being hidden
    // through an ancestor is enough to be left out.
    searchFor("CW-5001 Cabinet Housing");
    EXPECT_TRUE(shown("nothingFound"));
    ASSERT_TRUE(tapControl("CloseNothingFound"));
    EXPECT_FALSE(shown("nothingFound"));
    // Its suggestions leave it out as well.
    field().setText("cabinet h");
    // Setting the text refreshes the suggestions with no press of the button. The typed text would
    // match the start of a word in "CW-5001 Cabinet Housing" if that part were still indexed.
    EXPECT_TRUE(search().suggestions().empty());
}

TEST_F(DemoSearch, TheOverlayStaysUntilClosed) {
    searchFor("nothing like this");
    ASSERT_TRUE(shown("nothingFound"));
    // The field is still open from the miss, so this types over the old text and presses once.
    searchFor("CW-2111 Roller");
    EXPECT_EQ(displayed()->name(), "machine Copy");
    EXPECT_TRUE(shown("nothingFound"));
    search().CloseNothingFoundOverlay();
    EXPECT_FALSE(shown("nothingFound"));
}

TEST_F(DemoSearch, TheClearButtonShowsWithTextAndEmptiesTheField) {
    search().search();
    field().setText("C");
    EXPECT_TRUE(shown("ClearButton"));
    ASSERT_TRUE(tapControl("ClearButton"));
    EXPECT_EQ(field().text(), "");
    EXPECT_FALSE(shown("ClearButton"));
    // Clearing differs from pressing search on an empty field, which closes it.
    EXPECT_TRUE(shown("InputField"));
}

TEST_F(DemoSearch, SuggestionsFollowTheTypedTextAndATapSearchesThatName) {
    search().search();
    // The text below arrives as keyboard input instead of through setText, so the field is tapped
    // first to receive it.
    ASSERT_TRUE(tapControl("InputField"));
    engine::InputInjector::text("rollé");  // another case, an accent
    t.frames(1);
    const auto& s = search().suggestions();
    ASSERT_EQ(s.size(), 8u);
    EXPECT_EQ(s.front(), "CW-2111 Roller") << "a word start, shortest first";
    // Rows are numbered from 0: the eighth name is on Suggestion7, and Suggestion2 carries s[2].
    EXPECT_TRUE(shown("Suggestions/Suggestion7"));
    EXPECT_EQ(GameObject::find("Suggestions/Suggestion1/Label")->getComponent<engine::Text>()->text, s[1]);
    // Copied before the tap, since the search it starts may change the list that s refers to.
    const std::string picked = s[2];
    ASSERT_TRUE(tapControl("Suggestions/Suggestion2"));
    ASSERT_EQ(displayed()->name(), "machine Copy");
    EXPECT_EQ(displayed()->child(0).name(), picked);
    EXPECT_FALSE(shown("InputField"));
    EXPECT_FALSE(shown("Suggestions"));
}

TEST(PartNameIndex, MatchesWithoutCaseOrAccentsAndRanksPrefixWordAndInfix) {
    EXPECT_EQ(PartNameIndex::fold("Rollé"), PartNameIndex::fold("ROLLE"));
    EXPECT_EQ(PartNameIndex::fold("Straße"), PartNameIndex::fold("STRASSE"));
    EXPECT_EQ(PartNameIndex::fold("Øl"), "øl");  // a letter of its own, not an accented o

    auto root = GameObject::createDetached("Machine");
    // Each temporary object is gone at the end of its statement; the instance made from it stays
    // under root.
    for (const char* n : {"Seal ring", "Bolt seal", "Gasket", "Unsealed cap", "Seal", "Bolt seal", "Séalant tube"})
        GameObject::instantiate(*GameObject::createDetached(n), root.get());
    auto hidden = GameObject::createDetached("Seal hidden");
    GameObject& h = GameObject::instantiate(*hidden, root.get());
    // Hides the instance under root, which the index walks, and not the object it was made from.
    h.setActive(false);

    PartNameIndex index;
    index.rebuild(*root);
    // Seven visible children with "Bolt seal" twice give six names.
    EXPECT_EQ(index.size(), 6u) << "one entry per name, hidden parts and the root left out";
    // Names that begin with the text come first, then those with a later word beginning with it,
    // then those with it inside a word. Within the first rank the shorter name leads: "Seal",
    // "Seal ring", "Séalant tube". The names come back in their own spelling, not folded.
    EXPECT_EQ(index.suggest("SEAL"), (std::vector<std::string>{"Seal", "Seal ring", "Séalant tube", "Bolt seal", "Unsealed cap"}));
    // The limit cuts the list after ranking, so the best two remain.
    EXPECT_EQ(index.suggest("seal", 2), (std::vector<std::string>{"Seal", "Seal ring"}));
    EXPECT_TRUE(index.suggest("").empty());
    // The empty check has to apply to the folded text: an empty string is contained in every name
    // and would otherwise match them all.
    EXPECT_TRUE(index.suggest("\xcc\x81").empty()) << "a lone accent folds to nothing";
    EXPECT_TRUE(index.suggest("bearing").empty());
}
