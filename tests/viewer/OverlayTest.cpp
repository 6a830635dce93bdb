// The viewer's overlay on the demo machine: the help panel, the demo notice, adding the selected
// group to the basket with its badge and toast, closing the info card, and the ways out.
#include <gtest/gtest.h>

#include "app/basket/BasketManager.h"
#include "app/viewer/RuntimeNavigation.h"
#include "engine/core/Scene.h"
#include "tests/viewer/PickingSupport.h"

using engine::GameObject;
using MachineList::Machine;

namespace {

class Overlay : public Picking {
protected:
    void openDemoMachine() { open(std::make_shared<Machine>(0, "cratewise.glb", "Cratewise", 2)); }
    // Looks the component up on each call, because leaving and returning builds a new overlay. The
    // viewer must be open, as a missing object is not handled.
    RuntimeNavigation& nav() { return *GameObject::find("Overlay")->getComponent<RuntimeNavigation>(); }
    // The badge's number, or "" while it is hidden.
    std::string badge() {
        GameObject* o = GameObject::find("BasketButton/basketAmount");
        return o ? o->getComponent<engine::Text>()->text : "";
    }
    // An empty string means that no toast is found, so tests can compare text and absence alike.
    std::string toast() {
        GameObject* o = GameObject::find("Toast/Text");
        return o ? o->getComponent<engine::Text>()->text : "";
    }
    // Going through another scene ends the viewer, so the next opening starts a new one. What
    // outlives the scene, such as the basket and the demo flag, is carried over.
    void leaveAndReturn() {
        ScenesManager::SM->changeToScene(Scenes::Menu);
        t.frames(2);
        openDemoMachine();
    }
};

}  // namespace

TEST_F(Overlay, TheDemoNoticeShowsOnTheFirstVisitOfADemoRunOnly) {
    struct Case {
        const char* what;
        bool demo;
        bool closeIt;
        bool shownFirst, shownSecond;
    };
    // The second case shows that displaying the notice is enough to use it up: it stays away on
    // the next visit even though nobody closed it.
    const Case cases[] = {
        {"demo run, closed by the user", true, true, true, false},
        {"demo run, never closed", true, false, true, false},
        {"signed-in run", false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GlobalControl::GC->DEMO = c.demo;
        // The flag outlives the viewer, so without this the first case would suppress the notice
        // in the second. Both flags are set before opening, which is when the notice is decided.
        GlobalControl::GC->seenDemoAlert = false;  // a new run
        openDemoMachine();
        EXPECT_EQ(shown("DemoCanvas"), c.shownFirst);
        if (c.closeIt) {
            ASSERT_TRUE(tapControl("DemoCanvas/DemoCard/DemoClose"));
            EXPECT_FALSE(shown("DemoCanvas"));
        }
        leaveAndReturn();
        EXPECT_EQ(shown("DemoCanvas"), c.shownSecond);
    }
}

TEST_F(Overlay, AddingTheSameGroupTwiceGivesOneLineOfTwoTheBadgeOneAndAToast) {
    openDemoMachine();
    EXPECT_EQ(badge(), "") << "no badge while the basket is empty";
    // A tap on a part selects the group it belongs to in the current view: with the whole machine
    // shown, CW-2311 leads to CW-2000, which is the name expected in the basket.
    ASSERT_TRUE(tapPart("CW-2311 Motor Housing"));
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(tapControl("InfoCanvas/AddToBasket"));
    EXPECT_EQ(log.count("[RuntimeNavigation] Sucessfully added the part to the basket!"), 2u);
    auto& items = BasketManager::BM->Items;
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->text(), "CW-2000 Conveyor");
    EXPECT_EQ(items[0]->machineName(), "Cratewise");
    // The second tap raises the amount of the existing line instead of adding another. The badge
    // counts lines, so it reads 1 while the amount is 2.
    EXPECT_EQ(items[0]->amount(), 2);
    EXPECT_EQ(badge(), "1");
    EXPECT_EQ(toast(), "CW-2000 Conveyor added to the basket");
    t.frames(60);  // 1 s: still there
    EXPECT_EQ(toast(), "CW-2000 Conveyor added to the basket");
    // At 60 frames a second this makes 150 frames, or 2.5 s, since the last check before the wait,
    // which is past the toast's 2 s.
    t.frames(90);
    EXPECT_EQ(toast(), "") << "the toast is gone after about 2 s";

    // A second group, and the badge follows the number of lines, not pieces.
    ASSERT_TRUE(tapPart("CW-5001 Cabinet Housing"));
    ASSERT_TRUE(tapControl("InfoCanvas/AddToBasket"));
    EXPECT_EQ(badge(), "2");
    // The badge is current on the next visit as well.
    leaveAndReturn();
    // The overlay is new after the return, so its badge has to take the number from the basket and
    // not from an earlier tap.
    EXPECT_EQ(badge(), "2");
}

TEST_F(Overlay, AddingWithoutABasketItemOnlySaysSo) {
    openDemoMachine();
    log.clear();
    // Called directly, with nothing tapped since the viewer opened. The log was cleared just
    // before and no frame runs in between, so the comparison below proves that this one line is
    // all the call writes.
    nav().addSelectionToBasket();
    EXPECT_EQ(log.lines(), std::vector<std::string>{"[RuntimeNavigation] There wasn't a part selected. Thus it couldn't be added to the basket."});
    EXPECT_TRUE(BasketManager::BM->Items.empty());
    EXPECT_EQ(badge(), "");
    EXPECT_EQ(toast(), "");
}

TEST_F(Overlay, TheHelpPanelStartsHiddenAndTheButtonTogglesIt) {
    openDemoMachine();
    EXPECT_TRUE(log.contains("[RuntimeNavigation] Set display state to 'False' 'helpCanvas'."));
    EXPECT_FALSE(shown("helpCanvas"));
    // Drops the lines written while opening, since the list below must match exactly.
    log.clear();
    ASSERT_TRUE(tapControl("HelpButton"));
    EXPECT_TRUE(shown("helpCanvas"));
    ASSERT_TRUE(tapControl("HelpButton"));
    EXPECT_FALSE(shown("helpCanvas"));
    // Each tap writes two lines, first the change of state and then the result, so two taps give
    // four in this order.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"[RuntimeNavigation] Set display state to 'True' 'helpCanvas'.",
                                                     "[RuntimeNavigation] set the helpCanvas to: True",
                                                     "[RuntimeNavigation] Set display state to 'False' 'helpCanvas'.",
                                                     "[RuntimeNavigation] set the helpCanvas to: False"}));
    // A null object is accepted: the call logs the fact and changes nothing.
    RuntimeNavigation::setDialogVisibility(nullptr, true);
    EXPECT_TRUE(log.contains("[RuntimeNavigation] Couldn't switch display state. Object was not found."));
}

TEST_F(Overlay, ClosingTheInfoCardHidesItUntilTheNextTap) {
    openDemoMachine();
    ASSERT_TRUE(tapPart("CW-5001 Cabinet Housing"));
    ASSERT_TRUE(cardShown());
    ASSERT_TRUE(tapControl("InfoCanvas/HideInfo"));
    EXPECT_FALSE(cardShown());
    // A different part is tapped, so the card must both reappear and show the new group's name.
    ASSERT_TRUE(tapPart("CW-2311 Motor Housing"));
    EXPECT_TRUE(cardShown());
    EXPECT_EQ(cardName(), "CW-2000 Conveyor");
}

TEST_F(Overlay, TheBasketButtonOpensTheBasketWhoseBackReturnsAndTheReturnButtonGoesToTheEntryScene) {
    openDemoMachine();
    ASSERT_TRUE(tapPart("CW-2311 Motor Housing"));
    // The basket needs a line, or the list checked after the change of scene would have no item to
    // find.
    ASSERT_TRUE(tapControl("InfoCanvas/AddToBasket"));
    ASSERT_TRUE(tapControl("BasketButton"));
    t.frames(2);
    ASSERT_EQ(engine::Scene::current()->name(), "basket");
    EXPECT_NE(GameObject::find("BasketListItem"), nullptr);
    ASSERT_TRUE(tapControl("TopBar/BackButton"));
    t.frames(2);  // the viewer scene is loaded again
    // Allows at most 600 frames with 5 ms of sleep each, so at least 3 s of real time. The
    // controller is tested for null first because it may not exist yet while the scene loads.
    // Running out of turns is not reported here.
    for (int i = 0; i < 600 && !(RuntimeController::RC && RuntimeController::RC->Mementos.size() == 1); ++i) {
        t.frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // the download takes real time
    }
    EXPECT_EQ(engine::Scene::current()->name(), "RuntimeViewer");
    EXPECT_EQ(badge(), "1");

    // The viewer was last entered from the basket, yet this button must lead to the entry scene
    // and not back there.
    ASSERT_TRUE(tapControl("ReturnButton"));
    t.frames(1);
    EXPECT_TRUE(log.contains("[ScenesManager] Changing to scene: PrivacyStatement"));
}
