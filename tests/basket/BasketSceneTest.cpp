/*
 * Runs the basket scene headlessly and compares what its rows show with the lines held in the
 * basket manager. A test usually adds parts while the menu is open, then openBasket() changes the
 * scene and runs the frames in which the rows appear. Rows and Items share one order, so the same
 * index means the same line in both. After a click, frames have to run before the screen is read.
 * Removing a line changes the indexes, so rows are looked up again after each removal.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/basket/Basket.h"
#include "app/basket/BasketController.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiModule.h"
#include "tests/basket/BasketWorld.h"
#include "engine/ui/Messages.h"

using engine::GameObject;

namespace {

// The helpers search the scene again at each call and keep nothing, so their results follow
// removals, undo and scene changes.
class BasketScene : public BasketWorld {
protected:
    // The rows on screen, top first.
    std::vector<GameObject*> rows() {
        std::vector<GameObject*> out;
        // Without the panel the list is empty, the same result as for an empty basket. Tests of an
        // empty basket therefore check noItemsShown() as well.
        GameObject* content = GameObject::find("ContentPanel");
        if (!content) return out;
        // A removed row can still be among the children while its destruction is pending, so it is
        // left out. The order is that of the children, and the position check in the first test
        // confirms that it runs from the top down.
        for (const auto& c : content->children())
            if (c->activeSelf() && !c->destroyPending()) out.push_back(c.get());
        return out;
    }
    static std::string text(GameObject& row, const char* child) {
        GameObject* o = row.findChild(child);
        auto* label = o ? o->getComponent<engine::Text>() : nullptr;
        return label ? label->text : "<none>";
    }
    // The row's preview: the 3D object under it.
    static GameObject* preview(GameObject& row) {
        // Recognised by having a mesh renderer in its subtree, not by name. A row whose part
        // renders nothing gives null.
        for (const auto& c : row.children())
            if (c->getComponentInChildren<engine::MeshRenderer>(true)) return c.get();
        return nullptr;
    }
    // Clicks the button directly, so the row need not be in view. The row must not be used after a
    // press that removes it.
    void press(GameObject& row, const char* button) {
        row.findChild(button)->getComponent<engine::Button>()->click();
        t.frames(1);
    }
    bool noItemsShown() { return GameObject::find("NoItems") != nullptr; }
};

}  // namespace

TEST_F(BasketScene, RowsShowEachLineInBasketOrderWithAScaledLitPreview) {
    add(&part("CW-2000 Conveyor", glm::vec3(3.0f, 0.5f, 0.8f)), machine("Cratewise"));
    // Same part name and machine name as the line above, so the two become one line with amount 2,
    // although the machine objects are distinct. The preview keeps the first part's box: its
    // longest edge is expected to be 3, not this one's 2.
    add(&part("CW-2000 Conveyor"), machine("Cratewise"));
    add(&part("CW-5000 Control Cabinet", glm::vec3(0.4f, 1.6f, 0.6f)), machine("Cratewise Workshop"));
    add(&part("CW-1000 Frame"), machine("Alpha"));
    openBasket();

    auto shown = rows();
    ASSERT_EQ(shown.size(), 3u);
    struct Row {
        const char* part;
        const char* machine;
        const char* amount;
        float size;  // the longest edge before scaling
    };
    // Alpha was added last but comes first: lines are grouped by machine name and not by time of
    // adding. The sizes give preview scales of 75 / 2 = 37.5, 75 / 3 = 25 and 75 / 1.6 = 46.875.
    const Row expected[] = {{"CW-1000 Frame", "Alpha", "1", 2.0f},
                            {"CW-2000 Conveyor", "Cratewise", "2", 3.0f},
                            {"CW-5000 Control Cabinet", "Cratewise Workshop", "1", 1.6f}};
    // Positions fall from row to row, so the start value only has to lie above the first row,
    // which may be at 0.
    float previousTop = 1.0f;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(expected[i].part);
        GameObject& row = *shown[i];
        EXPECT_EQ(text(row, "part number"), expected[i].part);
        EXPECT_EQ(text(row, "machineName"), expected[i].machine);
        EXPECT_EQ(text(row, "amount"), expected[i].amount);
        // The row holds its line weakly, so a successful lock() shows that the line is still
        // alive.
        EXPECT_NE(row.getComponent<Basket::BasketController>()->basketItem.lock(), nullptr);
        // Rows are stacked from the top, one below the other.
        const float top = row.getComponent<engine::RectTransform>()->anchoredPosition.y;
        EXPECT_LT(top, previousTop);
        previousTop = top;
        GameObject* p = preview(row);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->activeSelf());
        // The longest edge becomes 75 canvas units (sizes go through world matrices: float rounding).
        EXPECT_NEAR(p->transform().localScale().x, 75.0f / expected[i].size, 1e-3f);
        EXPECT_FALSE(row.findChild("Placeholder")->activeSelf());
        // Drawn with light, not in the viewer's flat highlight.
        for (auto* r : p->getComponentsInChildren<engine::MeshRenderer>(true))
            EXPECT_EQ(r->sharedMaterials().empty() ? "Standard" : r->sharedMaterials()[0]->shaderName(), "Standard");
        // The preview sits on the row's marker, in the middle of its box.
        auto centre = ui->screenCenterOf(*p);
        // Both centres are optional and are checked before use. The comparison allows two pixels
        // each way.
        auto box = ui->screenCenterOf(*row.findChild("PreviewBox"));
        ASSERT_TRUE(centre && box);
        EXPECT_NEAR(centre->x, box->x, 2.0f);
        EXPECT_NEAR(centre->y, box->y, 2.0f);
    }
    EXPECT_FALSE(noItemsShown());
    // Rows are named so that a script reaches each one.
    EXPECT_EQ(shown[0]->name(), "BasketListItem");
    EXPECT_EQ(shown[1]->name(), "BasketListItem (1)");
}

TEST_F(BasketScene, PreviewsScrollWithTheirRows) {
    // Six rows are meant to overflow the viewport; if they fitted, there would be nothing to
    // scroll, and the 100 pixel check below would fail.
    for (const char* name : {"A", "B", "C", "D", "E", "F"}) add(&part(name), machine("Cratewise"));
    openBasket();
    ASSERT_EQ(rows().size(), 6u);
    GameObject& last = *rows().back();
    const auto rowBefore = ui->screenCenterOf(last);
    const auto previewBefore = ui->screenCenterOf(*preview(last));
    // 0 is the end of the list, so the last row moves up the screen and its y grows.
    GameObject::find("ListViewport")->getComponent<engine::ScrollRect>()->setVerticalNormalizedPosition(0.0f);
    t.frames(1);
    const auto rowAfter = ui->screenCenterOf(last);
    const auto previewAfter = ui->screenCenterOf(*preview(last));
    ASSERT_TRUE(rowBefore && previewBefore && rowAfter && previewAfter);
    EXPECT_GT(rowAfter->y - rowBefore->y, 100.0f) << "the list scrolled up to its end";
    // Compares the distances moved and not the positions, so a fixed offset between the row's
    // centre and its preview does not matter.
    EXPECT_NEAR(previewAfter->y - previewBefore->y, rowAfter->y - rowBefore->y, 1.0f);
}

TEST_F(BasketScene, RowButtonsRaiseWithoutLimitLowerAndRemoveDownToTheEmptyMessage) {
    add(&part("Roller"), machine("Cratewise"));
    add(&part("Belt"), machine("Cratewise"));
    openBasket();
    ASSERT_EQ(rows().size(), 2u);
    GameObject& roller = *rows()[0];
    // All the clicks come before a frame runs, and each one has to count: 1 + 120 = 121.
    for (int i = 0; i < 120; ++i) roller.findChild("Plus")->getComponent<engine::Button>()->click();
    t.frames(1);
    EXPECT_EQ(text(roller, "amount"), "121");
    EXPECT_EQ(bm().Items[0]->amount(), 121);
    press(roller, "Minus");
    EXPECT_EQ(text(roller, "amount"), "120");

    // The lower button at 1 removes the line and the row at once; the line's copy goes once the
    // toast's undo has run out.
    GameObject& belt = *rows()[1];
    // Taken before the press, since Items[1] no longer exists afterwards. The handle tests false
    // once the copy has been destroyed.
    auto beltCopy = bm().Items[1]->item();
    press(belt, "Minus");
    EXPECT_EQ(rows().size(), 1u);
    EXPECT_EQ(bm().Items.size(), 1u);
    EXPECT_FALSE(noItemsShown());
    EXPECT_TRUE(beltCopy);
    // Seconds are turned into frames at 60 a second, plus two to get past the deadline: 5 s gives
    // 302.
    t.frames(static_cast<int>(Basket::Basket::kUndoSeconds * 60) + 2);
    EXPECT_FALSE(beltCopy);
    EXPECT_EQ(GameObject::find("UndoToast"), nullptr);

    // Remove takes the whole line in one press, here with an amount of 120, where Minus takes one
    // at a time.
    press(*rows()[0], "Remove");
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(bm().Items.empty());
    EXPECT_TRUE(noItemsShown());
}

TEST_F(BasketScene, ARemovedRowComesBackWithItsAmountAndCopyFromTheToastAndRowsAreRenamedInOrder) {
    for (const char* name : {"A", "B", "C"}) add(&part(name), machine("Cratewise"));
    openBasket();
    press(*rows()[1], "Plus");
    press(*rows()[1], "Plus");  // B: 3
    auto copyB = bm().Items[1]->item();

    // Removed: the rows below take the names up, so a script's "BasketListItem (1)" is the
    // second row on screen.
    press(*GameObject::find("BasketListItem (1)"), "Remove");
    ASSERT_EQ(rows().size(), 2u);
    EXPECT_EQ(rows()[0]->name(), "BasketListItem");
    EXPECT_EQ(rows()[1]->name(), "BasketListItem (1)");
    EXPECT_EQ(text(*rows()[1], "part number"), "C");
    // The names close up without a gap, so the last one of the three is free until the undo brings
    // a third row back.
    EXPECT_EQ(GameObject::find("BasketListItem (2)"), nullptr);
    ASSERT_NE(GameObject::find("UndoToast"), nullptr);
    EXPECT_EQ(GameObject::find("UndoToast/Text")->getComponent<engine::Text>()->text, "Removed B.");

    t.frames(60);  // within the 5 s
    GameObject::find("UndoRemove")->getComponent<engine::Button>()->click();
    t.frames(1);
    ASSERT_EQ(rows().size(), 3u);
    // The row returns to its old place between A and C, not to the end of the list.
    EXPECT_EQ(text(*rows()[1], "part number"), "B");
    EXPECT_EQ(text(*rows()[1], "amount"), "3");
    EXPECT_EQ(rows()[2]->name(), "BasketListItem (2)");
    ASSERT_EQ(bm().Items.size(), 3u);
    EXPECT_EQ(bm().Items[1]->amount(), 3);
    EXPECT_TRUE(copyB);
    // Undo puts back the very same copy and does not make a new one, so the addresses match.
    EXPECT_EQ(bm().Items[1]->item().get(), copyB.get());
    EXPECT_EQ(GameObject::find("UndoToast"), nullptr);
    // The earlier offer's time does not hide a later one's toast.
    press(*rows()[0], "Minus");  // A at 1: removed
    // Waits 270 frames. By then 333 have passed since B was removed, beyond its 300, but only 271
    // since A was, so a toast still timed by the first offer would be gone.
    t.frames(static_cast<int>(Basket::Basket::kUndoSeconds * 60) - 30);
    EXPECT_NE(GameObject::find("UndoToast"), nullptr);
}

TEST_F(BasketScene, AnEmptyBasketShowsTheMessageAndAPartWithoutMeshesAPlaceholder) {
    openBasket();
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(noItemsShown());

    // The basket scene has to be left and opened again for its rows to be built with the new part.
    ScenesManager::SM->changeToScene(Scenes::Menu);
    t.frames(2);
    // With no renderer there is no size to scale by, and dividing 75 by a longest edge of zero
    // would have no bound.
    GameObject& label = GameObject::create("CW-0001 Label");  // nothing renders below it
    label.addComponent<engine::MeshCollider>();
    add(&label, machine("Cratewise"));
    openBasket();
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_TRUE(rows()[0]->findChild("Placeholder")->activeSelf());
    EXPECT_FALSE(noItemsShown());
    // Searched by name, because preview() looks for a renderer and cannot find this copy. A copy
    // under the row is accepted as long as it is inactive.
    for (const auto& c : rows()[0]->children()) {  // no preview on screen with an unbounded scale
        if (c->name() == "CW-0001 Label") {
            EXPECT_FALSE(c->activeSelf());
        }
    }
}

TEST_F(BasketScene, AfterARequestFromTheFormTheEmptyBasketReturnsToTheMenuInThreeSeconds) {
    struct Case {
        bool justRequested;
        const char* sceneAfter4s;
        std::string notification;  // the form's request is confirmed; otherwise nothing shows
    };
    for (const Case& c : {Case{true, "Menu", engine::Messages::shared().text(Basket::Basket::kFormSent)}, Case{false, "basket", ""}}) {
        SCOPED_TRACE(c.sceneAfter4s);
        // Set before the scene opens, because opening the basket uses the flag up: it is false
        // again when checked below. Nothing is added to the basket, so both cases open it empty.
        ScenesManager::SM->justRequestedQuotation = c.justRequested;
        openBasket();
        GameObject* banner = GameObject::find("Notification/Image/Text");
        ASSERT_NE(banner, nullptr);
        EXPECT_EQ(banner->getComponent<engine::Text>()->text, c.notification);
        EXPECT_FALSE(ScenesManager::SM->justRequestedQuotation);
        // The two waits of 120 frames lie on either side of the three second mark, so the test
        // catches a return that comes too early as well as one that never comes.
        t.frames(2 * 60);  // 2 s: still here
        EXPECT_EQ(engine::Scene::current()->name(), "basket");
        t.frames(2 * 60);
        EXPECT_EQ(engine::Scene::current()->name(), c.sceneAfter4s);
        // Leaves the basket in the second case, where nothing else does; in the first the menu is
        // already open.
        ScenesManager::SM->changeToScene(Scenes::Menu);
        t.frames(2);
    }
}

TEST_F(BasketScene, BackReturnsToWhereTheBasketWasOpenedFrom) {
    // Two starting scenes are tried, so a back button that went to one fixed scene would fail for
    // the other.
    for (Scenes from : {Scenes::Menu, Scenes::Settings}) {
        ScenesManager::SM->changeToScene(from);
        t.frames(2);
        openBasket();
        GameObject::find("TopBar/BackButton")->getComponent<engine::Button>()->click();
        t.frames(2);
        EXPECT_EQ(engine::Scene::current()->name(), sceneName(from));
    }
}
