/*
 * Runs the basket inside the app's real scenes and checks its lines, hidden part copies, size
 * measurement and request body. Most tests go through BasketWorld: part() and machine() make the
 * input, add() hands it to the one BasketManager, and lines() turns the result into strings that
 * show order and amounts together. Scene changes and destruction need frames to take effect, so
 * tests run frames before looking at what survived. The manager outlives scene changes, so a test
 * that needs an empty basket midway has to clear it.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/basket/BasketItem.h"
#include "app/basket/BasketItemWrapper.h"
#include "engine/core/Scene.h"
#include "tests/basket/BasketWorld.h"

using engine::GameObject;

namespace {

// Flattens the basket into strings, so a single comparison covers which lines exist, their order
// and their amounts.
class BasketLines : public BasketWorld {
protected:
    // "machine/part xamount" per line, in basket order.
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        for (const auto& l : bm().Items)
            out.push_back(l->machineName() + "/" + l->itemName() + " x" + std::to_string(l->amount()));
        return out;
    }
};

}  // namespace

TEST(BasketItemRecord, StartsAtOneRisesWithoutLimitAndNeverFallsBelowOne) {
    BasketItem line("CW-2111 Roller", nullptr, "Cratewise");
    EXPECT_EQ(line.text(), "CW-2111 Roller");
    EXPECT_EQ(line.machineName(), "Cratewise");
    EXPECT_EQ(line.amount(), 1);
    line.minus();
    EXPECT_EQ(line.amount(), 1);
    // One plus 1000 raises gives 1001, so no upper limit was met on the way.
    for (int i = 0; i < 1000; ++i) line.plus();
    EXPECT_EQ(line.amount(), 1001);
    line.minus();
    EXPECT_EQ(line.amount(), 1000);
}

TEST_F(BasketLines, AddingGivesOneLinePerMachineAndPartNameSortedByMachineInFirstAddedOrder) {
    struct Add {
        std::string part, machine;
    };
    struct Case {
        const char* what;
        std::vector<Add> adds;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"the same part twice on one machine", {{"Roller", "Cratewise"}, {"Roller", "Cratewise"}}, {"Cratewise/Roller x2"}},
        {"the same name on two machines, ordered by machine",
         {{"Roller", "Zeta Line"}, {"Roller", "Alpha Line"}},
         {"Alpha Line/Roller x1", "Zeta Line/Roller x1"}},
        {"equal machine names keep first-added order; a raise never moves a line",
         {{"Motor", "Line"}, {"Belt", "Line"}, {"Axle", "Line"}, {"Motor", "Line"}, {"Axle", "Line"}},
         {"Line/Motor x2", "Line/Belt x1", "Line/Axle x2"}},
        {"part names compare case-sensitively", {{"Roller", "Line"}, {"roller", "Line"}}, {"Line/Roller x1", "Line/roller x1"}},
        {"machine names in the culture's order, accents beside their letters",
         {{"P", "Zebra"}, {"P", "Ölpumpe"}, {"P", "Apfel"}, {"P", "Oelpumpe"}, {"P", "Oma"}},
         {"Apfel/P x1", "Oelpumpe/P x1", "Ölpumpe/P x1", "Oma/P x1", "Zebra/P x1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one manager. Without this, amounts from the previous case would add to
        // the next.
        bm().ClearBasket();
        for (const auto& a : c.adds) add(&part(a.part), machine(a.machine));
        EXPECT_EQ(lines(), c.expected);
    }
}

TEST_F(BasketLines, AddingWithoutAPartOrMachineChangesNothingButStillSorts) {
    add(&part("Roller"), machine("Zeta"));
    add(&part("Roller"), machine("Alpha"));
    // Zeta was added first, yet the snapshot already starts with Alpha. Both calls with a null
    // argument are then measured against it.
    const auto before = lines();
    bm().AddToBasket(nullptr, machine("Alpha").get());
    bm().AddToBasket(&part("Belt"), nullptr);
    EXPECT_EQ(lines(), before);
    EXPECT_EQ(before.front(), "Alpha/Roller x1");
}

TEST_F(BasketLines, TheLineHoldsAHiddenCopyThatOutlivesTheModelAndTheSceneButNotTheLine) {
    GameObject& picked = part("CW-2000 Conveyor");
    add(&picked, machine("Cratewise"));
    ASSERT_EQ(bm().Items.size(), 1u);
    const auto& line = *bm().Items.front();
    // A plain pointer is enough for the checks in this scene. The later ones fetch the item from
    // the line again.
    GameObject* copy = line.item().get();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &picked);
    EXPECT_EQ(copy->name(), "CW-2000 Conveyor");
    EXPECT_EQ(line.text(), "CW-2000 Conveyor");
    EXPECT_FALSE(copy->activeSelf());
    // The one child is the mesh that part() hangs under the group, so the copy takes in the
    // hierarchy and not just the root.
    EXPECT_EQ(copy->childCount(), 1u);
    EXPECT_EQ(GameObject::find("CW-2000 Conveyor"), &picked);  // the copy is hidden from look-ups

    // The original goes first and then its scene, so the copy can depend on neither. Two frames
    // let the change finish.
    GameObject::destroy(picked);
    ScenesManager::SM->changeToScene(Scenes::Settings);
    t.frames(2);
    ASSERT_EQ(bm().Items.size(), 1u);
    EXPECT_NE(bm().Items.front()->item().get(), nullptr);

    // Removed and cleared lines release their copies.
    auto removed = bm().Items.front()->item();
    // The handle fetched above does not keep the copy alive: it tests false once the object is
    // destroyed. The second line does the same for ClearBasket.
    bm().RemoveItemFromBasket(bm().Items.front().get());
    add(&part("Belt"), machine("Cratewise"));
    auto cleared = bm().Items.front()->item();
    bm().ClearBasket();
    // Destruction is deferred, so a frame has to pass before the handles read as empty.
    t.frames(1);
    EXPECT_TRUE(bm().Items.empty());
    EXPECT_FALSE(removed);
    EXPECT_FALSE(cleared);
}

TEST_F(BasketLines, TheBasketIsOneForTheRunAndLaterScenesCopiesGoAway) {
    BasketManager* first = BasketManager::BM;
    add(&part("Roller"), machine("Cratewise"));
    for (Scenes s : {Scenes::Settings, Scenes::Help, Scenes::Menu}) {
        ScenesManager::SM->changeToScene(s);
        t.frames(2);
        EXPECT_EQ(BasketManager::BM, first);
        int baskets = 0;
        // Counts managers among the scene's root objects. Together with the pointer check above, a
        // count of 1 means the survivor is the first manager and not a newer one that replaced it.
        for (const auto& r : engine::Scene::current()->roots()) baskets += r->getComponent<BasketManager>() ? 1 : 0;
        EXPECT_EQ(baskets, 1) << sceneName(s);
        EXPECT_EQ(lines(), std::vector<std::string>{"Cratewise/Roller x1"});
    }
}

TEST_F(BasketLines, DecrementLooksAtTheSelectedMachineOnly) {
    add(&part("Roller"), machine("Alpha"));
    add(&part("Roller"), machine("Alpha"));
    add(&part("Roller"), machine("Beta"));
    // This is a new Machine object, not the one used for adding, and machine() gives each the same
    // id and model file. The name is what tells Alpha from Beta.
    GlobalControl::GC->setSelectedMachine(machine("Beta"));
    // BasketItem::minus alone would hold the amount at 1, so removing the line is the manager's
    // work.
    bm().decrementItemAmount("Roller");
    EXPECT_EQ(lines(), (std::vector<std::string>{"Alpha/Roller x2"}));  // Beta's line at 1 goes
    // Beta is still selected but has no lines left, so both calls find nothing, although Alpha has
    // a Roller too.
    bm().decrementItemAmount("Roller");
    bm().decrementItemAmount("Nothing");
    EXPECT_EQ(lines(), (std::vector<std::string>{"Alpha/Roller x2"}));
    GlobalControl::GC->setSelectedMachine(machine("Alpha"));
    bm().decrementItemAmount("Roller");
    EXPECT_EQ(lines(), (std::vector<std::string>{"Alpha/Roller x1"}));
}

TEST_F(BasketLines, SizeIsTheLongestEdgeOfAnyOneRendererBoxHiddenOnesIncluded) {
    GameObject& group = part("Frame", glm::vec3(2.0f, 1.0f, 0.5f));
    // A second, hidden piece far away: its own box counts, the union of the boxes does not.
    GameObject& beam = part("Beam", glm::vec3(0.2f, 3.5f, 0.2f), glm::vec3(40.0f, 0.0f, 0.0f));
    beam.setParent(&group, true);
    beam.setActive(false);
    // The frame's longest edge is 2 and the beam's is 3.5. A union of the boxes would run from x
    // -1 to 40.1 and give 41.1.
    EXPECT_FLOAT_EQ(BasketManager::getSize(group), 3.5f);

    group.transform().setLocalScale(glm::vec3(2.0f));
    EXPECT_FLOAT_EQ(BasketManager::getSize(group), 7.0f);  // world boxes

    // Objects that do not render lose their colliders; those that render keep them.
    group.addComponent<engine::MeshCollider>();
    // The object passed in counts as well as its children: the body is 2 wide and the group's
    // scale doubles it to 4.
    EXPECT_EQ(BasketManager::getSize(*GameObject::find("Frame body")), 4.0f);
    // Measuring has a side effect, and the group's collider was added after the last measurement
    // of the group, so it takes another call to remove it.
    BasketManager::getSize(group);
    t.frames(1);
    EXPECT_EQ(group.getComponent<engine::MeshCollider>(), nullptr);
    EXPECT_NE(GameObject::find("Frame body")->getComponent<engine::MeshCollider>(), nullptr);

    // Without a renderer there is no box to measure, and the result is 0.
    EXPECT_EQ(BasketManager::getSize(GameObject::create("Empty group")), 0.0f);
}

TEST_F(BasketLines, TheRequestBodyWrapsTheLinesWithoutCopyingThem) {
    add(&part("Roller"), machine("Cratewise"));
    Basket::BasketItemWrapper body(bm().Items);
    // Equal addresses mean that the body refers to the manager's own list. It shows later changes
    // to the basket and must not outlive it.
    EXPECT_EQ(&body.values, &bm().Items);
}
