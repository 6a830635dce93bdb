// Taking the demo machine (and real third-party models) apart through taps on the headless
// viewer: selection, highlight, the info card, isolate, hide, undo and reset.
#include <gtest/gtest.h>

#include <limits>

#include "app/viewer/Search.h"
#include "engine/render/Camera.h"
#include "engine/ui/InputField.h"
#include "tests/viewer/PickingSupport.h"

using engine::GameObject;
using MachineList::Machine;

namespace {

class DemoPicking : public Picking {
protected:
    void SetUp() override {
        open(std::make_shared<Machine>(0, "cratewise.glb", "Cratewise", 2));
        ASSERT_NE(RuntimeController::RC, nullptr);
        ASSERT_NE(ClickEvent::ofMainCamera(), nullptr);
    }
    void searchFor(const std::string& text) {
        auto* search = GameObject::find("Search")->getComponent<Search>();
        search->search();  // opens the field
        GameObject::find("InputField")->getComponent<engine::InputField>()->setText(text);
        search->search();
        t.frames(1);
    }
};

struct TapCase {
    const char* tapped;
    const char* selected;
    bool group;          // a group: all its meshes drawn flat, and it becomes the basket item
    bool isolateShown;   // the group holds a group of its own
};

}  // namespace

TEST_F(DemoPicking, ATapSelectsTheTopLevelPartThatHoldsTheTappedMesh) {
    const TapCase cases[] = {
        {"CW-2310 Drive Motor", "CW-2000 Conveyor", true, true},  // its meshes are three levels below the group
        {"CW-1200 Leveling Feet", "CW-1000 Frame", true, true},
        {"CW-5000 Control Cabinet", "CW-5000 Control Cabinet", true, true},
        {"CW-7000 Crate", "CW-7000 Crate", true, false},  // a group of single meshes
        {"CW-6001 Safety Mat", "CW-6001 Safety Mat", false, false},  // a single mesh right under the root
    };
    EXPECT_FALSE(cardShown()) << "nothing is selected before the first tap";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tapped);
        rc().ResetViewer();  // a fresh model: no basket item yet
        t.frames(1);
        ASSERT_TRUE(tapInside(c.tapped));
        EXPECT_TRUE(log.contains("[ClickEvent] CLICKED: "));
        EXPECT_TRUE(cardShown());
        EXPECT_EQ(cardName(), c.selected);
        EXPECT_EQ(flat().size(), c.group ? meshesIn(c.selected) : 0u);
        EXPECT_EQ(basketItem(), c.group ? c.selected : "");
        EXPECT_EQ(shown("InfoCanvas/SelectBtn"), c.isolateShown);
        EXPECT_TRUE(shown("InfoCanvas/HideBtn"));
    }
}

TEST_F(DemoPicking, TapsInARowMoveTheHighlightAndNeverToggleItOff) {
    ASSERT_TRUE(tapInside("CW-7000 Crate"));
    ASSERT_EQ(flat().size(), meshesIn("CW-7000 Crate"));
    ASSERT_TRUE(tapInside("CW-5000 Control Cabinet"));
    // The crate is lit again; only the cabinet is flat.
    EXPECT_EQ(flat().size(), meshesIn("CW-5000 Control Cabinet"));
    for (const auto& name : flat()) EXPECT_TRUE(PartLocator::find(name)->isDescendantOf(*PartLocator::find("CW-5000 Control Cabinet"))) << name;
    ASSERT_TRUE(tapInside("CW-5000 Control Cabinet"));
    EXPECT_EQ(flat().size(), meshesIn("CW-5000 Control Cabinet"));
    EXPECT_TRUE(cardShown());
    EXPECT_EQ(cardName(), "CW-5000 Control Cabinet");
    // No step carries the highlight: the view a reset shows again is drawn lit.
    rc().ResetViewer();
    t.frames(1);
    for (auto* r : displayed()->getComponentsInChildren<engine::MeshRenderer>(true))
        EXPECT_EQ(r->sharedMaterial()->shaderName(), "Standard");
}

TEST_F(DemoPicking, ASingleMeshAfterAGroupKeepsTheBasketItemAndNamesTheMesh) {
    ASSERT_TRUE(tapInside("CW-7000 Crate"));
    ASSERT_TRUE(tapPart("CW-6001 Safety Mat"));
    EXPECT_TRUE(flat().empty());
    EXPECT_EQ(basketItem(), "CW-7000 Crate");
    // The card names what Hide acts on: the mat; its basket button, which would add the crate,
    // is hidden.
    EXPECT_EQ(cardName(), "CW-6001 Safety Mat");
    EXPECT_FALSE(shown("InfoCanvas/SelectBtn"));
    EXPECT_TRUE(shown("InfoCanvas/HideBtn"));
    EXPECT_FALSE(shown("InfoCanvas/AddToBasket"));
    // Ringed, and lit as before.
    auto* mat = PartLocator::find("CW-6001 Safety Mat")->getComponent<engine::MeshRenderer>();
    EXPECT_TRUE(mat->highlight.outline);
    EXPECT_EQ(mat->sharedMaterial()->shaderName(), "Standard");
    // A group again: named, offered, and the ring leaves the mat.
    ASSERT_TRUE(tapInside("CW-7000 Crate"));
    EXPECT_TRUE(shown("InfoCanvas/AddToBasket"));
    EXPECT_FALSE(mat->highlight.outline);
}

TEST_F(DemoPicking, ATapIntoEmptySpaceDeselectsAndClosesTheCard) {
    ASSERT_TRUE(tapInside("CW-7000 Crate"));
    tapAt({400.0f, 540.0f});  // left of the machine, below the return button
    EXPECT_TRUE(log.contains("[ClickEvent] Clicked nothing. If selected, deselected those parts.  InfoCanvas had been disabled."));
    EXPECT_TRUE(flat().empty());
    EXPECT_FALSE(cardShown());
    EXPECT_EQ(basketItem(), "CW-7000 Crate") << "the selection itself is kept";
}

TEST_F(DemoPicking, ATapOnTheUserInterfaceSelectsNothing) {
    ASSERT_TRUE(tapInside("CW-7000 Crate"));
    log.clear();
    ASSERT_TRUE(tapControl("InfoCanvas/PartCaption"));  // on the card, over the model
    EXPECT_FALSE(log.contains("[ClickEvent]"));
    EXPECT_EQ(flat().size(), meshesIn("CW-7000 Crate"));
    // The search button opens the field and selects nothing.
    ASSERT_TRUE(tapControl("SearchButton"));
    EXPECT_FALSE(log.contains("[ClickEvent]"));
    EXPECT_TRUE(shown("InputField"));
    ASSERT_TRUE(tapControl("InputField"));  // a tap into the open search field
    EXPECT_FALSE(log.contains("[ClickEvent]"));
}

TEST_F(DemoPicking, CloseInfoDeselectsAndClosesTheCard) {
    ASSERT_TRUE(tapInside("CW-7000 Crate"));
    click().hideInfoCanvas();  // the card's own close (its button is the overlay's HideInfo)
    t.frames(1);
    EXPECT_TRUE(flat().empty());
    EXPECT_FALSE(cardShown());
}

TEST_F(DemoPicking, IsolateShowsTheGroupAloneAndTheNextTapSelectsOneLevelDeeper) {
    ASSERT_TRUE(tapInside("CW-2310 Drive Motor"));
    ASSERT_TRUE(tapControl("SelectBtn"));
    GameObject* model = displayed();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->name(), "CW-2000 Conveyor");
    EXPECT_LT(glm::length(model->transform().position()), 1e-4f);
    EXPECT_EQ(PartLocator::find("CW-1000 Frame"), nullptr) << "the siblings left the screen";
    EXPECT_FALSE(cardShown());
    EXPECT_EQ(basketItem(), "") << "the old model's group counts as none";
    EXPECT_TRUE(shown("stepBackBtn"));
    EXPECT_TRUE(shown("Reset"));

    ASSERT_TRUE(tapInside("CW-2310 Drive Motor"));
    EXPECT_EQ(cardName(), "CW-2300 Drive Unit");
    EXPECT_EQ(flat().size(), meshesIn("CW-2300 Drive Unit"));
    EXPECT_EQ(basketItem(), "CW-2300 Drive Unit");

    // Undo: the whole machine again, at the origin with no rotation, nothing selected.
    model->transform().setRotation(glm::angleAxis(0.5f, glm::vec3(0, 1, 0)));
    ASSERT_TRUE(tapControl("stepBackBtn"));
    EXPECT_EQ(displayed()->name(), "Cratewise");
    EXPECT_LT(glm::length(displayed()->transform().position()), 1e-4f);
    EXPECT_NEAR(displayed()->transform().rotation().w, 1.0f, 1e-5f);
    EXPECT_FALSE(cardShown());
    EXPECT_TRUE(flat().empty());
    EXPECT_EQ(basketItem(), "");
    EXPECT_FALSE(shown("stepBackBtn"));
}

TEST_F(DemoPicking, HideRemovesOnlyTheGroupAndTapsPassThroughItsPlace) {
    ASSERT_TRUE(tapInside("CW-5000 Control Cabinet"));
    const glm::vec2 where = lastTap;
    GameObject* model = displayed();
    ASSERT_TRUE(tapControl("HideBtn"));
    EXPECT_EQ(displayed(), model) << "the displayed model stays";
    EXPECT_EQ(PartLocator::find("CW-5000 Control Cabinet"), nullptr);
    EXPECT_NE(PartLocator::find("CW-1000 Frame"), nullptr);
    EXPECT_FALSE(cardShown());
    EXPECT_EQ(basketItem(), "") << "a hidden group cannot go into the basket";
    EXPECT_EQ(rc().Mementos.size(), 2u);
    EXPECT_TRUE(shown("stepBackBtn"));

    log.clear();
    tapAt(where);
    // Whatever the ray meets now, it is no part of the cabinet (CW-50.., CW-51..).
    EXPECT_FALSE(log.contains("CLICKED: CW-50"));
    EXPECT_FALSE(log.contains("CLICKED: CW-51"));

    ASSERT_TRUE(tapControl("stepBackBtn"));
    EXPECT_NE(PartLocator::find("CW-5000 Control Cabinet"), nullptr);
    EXPECT_EQ(rc().Mementos.size(), 1u);
}

TEST_F(DemoPicking, ResetAfterIsolateHideAndSearchShowsTheWholeMachine) {
    ASSERT_TRUE(tapInside("CW-2310 Drive Motor"));
    ASSERT_TRUE(tapControl("SelectBtn"));
    ASSERT_TRUE(tapInside("CW-2310 Drive Motor"));
    ASSERT_TRUE(tapControl("HideBtn"));
    searchFor("CW-2201 Side Rail Left");
    ASSERT_EQ(rc().Mementos.size(), 4u);
    ASSERT_TRUE(tapControl("Reset"));
    EXPECT_EQ(rc().Mementos.size(), 1u);
    EXPECT_EQ(displayed()->name(), "Cratewise");
    EXPECT_NE(PartLocator::find("CW-2311 Motor Housing"), nullptr);
    EXPECT_FALSE(shown("Reset"));
}

// The level's root with one child: the level moves one step down and the same tap counts there.
TEST_F(DemoPicking, InsideASearchResultWithSubPartsATapSelectsOneOfItsSubParts) {
    searchFor("CW-2300 Drive Unit");
    GameObject* model = displayed();
    ASSERT_EQ(model->name(), "machine Copy");
    ASSERT_EQ(model->childCount(), 1u);
    EXPECT_EQ(aimedAt(), &model->child(0));
    ASSERT_TRUE(tapInside("CW-2310 Drive Motor"));
    EXPECT_EQ(cardName(), "CW-2310 Drive Motor");
    EXPECT_EQ(flat().size(), 3u);
    EXPECT_EQ(basketItem(), "CW-2310 Drive Motor");
    EXPECT_FALSE(shown("InfoCanvas/SelectBtn")) << "a group of single meshes";
    // A single mesh of that level: named, nothing drawn flat.
    bool tapped = false;
    for (const char* single : {"CW-2330 Chain Guard", "CW-2320 Gearbox", "CW-9001 Hex Bolt M8"}) {
        if (!tapInside(single)) continue;
        tapped = true;
        EXPECT_EQ(cardName(), single);
        break;
    }
    EXPECT_TRUE(tapped);
    EXPECT_TRUE(flat().empty());
}

TEST_F(DemoPicking, IsolatingAGroupWithOneChildStillLetsATapReachItsParts) {
    // The gripper holds one mount, which holds one head.
    ASSERT_TRUE(tapInside("CW-4111 Gripper Body"));
    ASSERT_EQ(cardName(), "CW-4000 Gripper");
    ASSERT_TRUE(tapControl("SelectBtn"));
    ASSERT_EQ(displayed()->name(), "CW-4000 Gripper");
    ASSERT_TRUE(tapInside("CW-4111 Gripper Body"));
    EXPECT_EQ(cardName(), "CW-4111 Gripper Body");
    EXPECT_TRUE(shown("InfoCanvas/HideBtn"));
}

// Every newly shown model stands in the middle of the screen, whatever its parts' origins: the
// demo's isolated conveyor has its meshes far from its origin and sat in a corner before. The
// centre of its on-screen bounds lies within a tenth of the screen of the screen's centre.
TEST_F(DemoPicking, EveryNewlyShownModelStandsFramedInTheMiddleOfTheScreen) {
    auto expectCentred = [&](const char* what) {
        t.frames(3);  // the orbit camera turns to a new model in its next physics steps
        GameObject* model = displayed();
        ASSERT_NE(model, nullptr) << what;
        engine::Camera* camera = engine::Camera::main();
        ASSERT_NE(camera, nullptr);
        const glm::vec2 screen = engine::Camera::screenSize();
        glm::vec2 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
        for (auto* r : model->getComponentsInChildren<engine::MeshRenderer>()) {
            const engine::Bounds b = r->bounds();
            for (int corner = 0; corner < 8; ++corner) {
                const glm::vec3 c((corner & 1) ? b.max.x : b.min.x, (corner & 2) ? b.max.y : b.min.y, (corner & 4) ? b.max.z : b.min.z);
                const glm::vec3 s = camera->worldToScreenPoint(c, screen);
                lo = glm::min(lo, glm::vec2(s));
                hi = glm::max(hi, glm::vec2(s));
            }
        }
        const glm::vec2 off = (lo + hi) * 0.5f - screen * 0.5f;
        EXPECT_LT(std::abs(off.x), screen.x * 0.1f) << what << ": " << off.x << " px to the side";
        EXPECT_LT(std::abs(off.y), screen.y * 0.1f) << what << ": " << off.y << " px up or down";
        // Framed: not a thin bar off to the side, nor a speck.
        EXPECT_GE(onScreen().share, 0.6f) << what;
        EXPECT_LE(onScreen().share, 0.9f) << what;
        // The shadow lies below the model, never up inside it.
        engine::Bounds all;
        for (auto* r : model->getComponentsInChildren<engine::MeshRenderer>()) all.encapsulate(r->bounds());
        GameObject* shadow = GameObject::find("ShadowSpot");
        ASSERT_NE(shadow, nullptr) << what;
        EXPECT_LT(shadow->transform().position().y, all.min.y) << what;
    };
    expectCentred("the whole machine");
    ASSERT_TRUE(tapInside("CW-2310 Drive Motor"));
    ASSERT_TRUE(tapControl("SelectBtn"));
    ASSERT_EQ(displayed()->name(), "CW-2000 Conveyor");
    expectCentred("the isolated conveyor");
    ASSERT_TRUE(tapControl("stepBackBtn"));
    expectCentred("after undo");
    searchFor("CW-2201 Side Rail Left");
    ASSERT_EQ(displayed()->name(), "machine Copy");
    expectCentred("a search result");
    ASSERT_TRUE(tapControl("Reset"));
    expectCentred("after reset");
}
