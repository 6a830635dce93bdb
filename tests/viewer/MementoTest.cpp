// The undo stack over the one model: every step back shows exactly the view it left (root,
// parts switched off, placements, lit materials), ray casts meet only what the view shows, the
// colliders stay one set, and a search result always finds its way back into the model.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "app/basket/BasketManager.h"
#include "app/core/ScenesManager.h"
#include "app/viewer/Search.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/render/Camera.h"
#include "engine/ui/InputField.h"
#include "tests/viewer/PickingSupport.h"

using engine::GameObject;
using MachineList::Machine;

namespace {

class Mementos : public Picking {
protected:
    void SetUp() override {
        open(std::make_shared<Machine>(0, "cratewise.glb", "Cratewise", 2));
        ASSERT_NE(RuntimeController::RC, nullptr);
        model = rc().Mementos.front().machine.get();
        ASSERT_NE(model, nullptr);
        colliders = physics->colliderCount();
        ASSERT_GT(colliders, 0u);
    }
    void searchFor(const std::string& text) {
        auto* search = GameObject::find("Search")->getComponent<Search>();
        search->search();
        GameObject::find("InputField")->getComponent<engine::InputField>()->setText(text);
        search->search();
        t.frames(1);
    }

    // Every object below root (inactive ones too), in tree order: its path, whether it is
    // switched off, its own placement and the shader of its first material.
    static std::vector<std::string> describe(GameObject& root) {
        std::vector<std::string> out;
        std::vector<std::pair<GameObject*, std::string>> stack{{&root, ""}};
        while (!stack.empty()) {
            auto [o, path] = stack.back();
            stack.pop_back();
            if (o != &root) {
                const auto& tr = o->transform();
                char pose[256];
                std::snprintf(pose, sizeof pose, " p(%g %g %g) r(%g %g %g %g) s(%g %g %g)", tr.localPosition().x, tr.localPosition().y,
                              tr.localPosition().z, tr.localRotation().w, tr.localRotation().x, tr.localRotation().y,
                              tr.localRotation().z, tr.localScale().x, tr.localScale().y, tr.localScale().z);
                std::string line = path + (o->activeSelf() ? "" : " [off]") + pose;
                if (auto* r = o->getComponent<engine::MeshRenderer>(); r && r->sharedMaterial()) line += " " + r->sharedMaterial()->shaderName();
                out.push_back(line);
            }
            const auto& kids = o->children();
            for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.emplace_back(it->get(), path + "/" + (*it)->name());
        }
        return out;
    }
    struct View {
        std::string root;
        std::vector<std::string> objects;
    };
    View view() { return {displayed()->name(), describe(*displayed())}; }

    // Rays over the whole screen: each one that meets something meets a shown part of the
    // displayed model. Returns how many met the model.
    int raysMeetOnlyWhatIsShown(const char* what) {
        t.frames(3);  // the orbit camera settles on a new model
        engine::Camera* camera = engine::Camera::main();
        const glm::vec2 screen = engine::Camera::screenSize();
        int met = 0;
        for (int i = 1; i < 24; ++i)
            for (int j = 1; j < 16; ++j) {
                auto hit = PartLocator::hitAt(*camera, {screen.x * static_cast<float>(i) / 24.0f, screen.y * static_cast<float>(j) / 16.0f});
                if (!hit) continue;
                ++met;
                EXPECT_TRUE(hit->object->activeInHierarchy() && hit->object->isDescendantOf(*displayed()))
                    << what << ": a ray met " << hit->object->path();
            }
        EXPECT_GT(met, 0) << what << ": the model shows nowhere";
        EXPECT_EQ(physics->colliderCount(), colliders) << what << ": the colliders are registered once";
        return met;
    }

    GameObject* model = nullptr;  // the model's root, which every view shows a part of
    std::size_t colliders = 0;
};

}  // namespace

TEST_F(Mementos, EachUndoShowsExactlyTheViewItLeftAndResetTheModelAsLoaded) {
    const auto loaded = describe(*model);
    std::vector<View> views{view()};
    raysMeetOnlyWhatIsShown("the whole machine");

    // Hide a group, isolate another, hide inside it, then show a part of it found by name.
    ASSERT_TRUE(tapInside("CW-5000 Control Cabinet"));
    ASSERT_TRUE(tapControl("HideBtn"));
    views.push_back(view());
    raysMeetOnlyWhatIsShown("the cabinet hidden");
    ASSERT_TRUE(tapInside("CW-2310 Drive Motor"));
    ASSERT_TRUE(tapControl("SelectBtn"));
    views.push_back(view());
    raysMeetOnlyWhatIsShown("the conveyor isolated");
    ASSERT_TRUE(tapInside("CW-2310 Drive Motor"));
    ASSERT_TRUE(tapControl("HideBtn"));
    views.push_back(view());
    raysMeetOnlyWhatIsShown("the drive unit hidden in the conveyor");
    searchFor("CW-2100 Roller Bed");
    ASSERT_EQ(displayed()->name(), "machine Copy");
    ASSERT_TRUE(tapInside("CW-2111 Roller"));  // highlighted now: undo must not keep that
    views.push_back(view());
    raysMeetOnlyWhatIsShown("a search result");
    ASSERT_EQ(rc().Mementos.size(), views.size());

    for (std::size_t back = views.size() - 1; back-- > 0;) {
        SCOPED_TRACE("back to step " + std::to_string(back));
        ASSERT_TRUE(tapControl("stepBackBtn"));
        const View now = view();
        EXPECT_EQ(now.root, views[back].root);
        EXPECT_EQ(now.objects, views[back].objects);
        raysMeetOnlyWhatIsShown(views[back].root.c_str());
    }
    EXPECT_EQ(describe(*model), loaded) << "every part is back in its place, switched on and lit";

    // Forward again, then reset: the same model as loaded, and no holder left behind.
    ASSERT_TRUE(tapInside("CW-2310 Drive Motor"));
    ASSERT_TRUE(tapControl("SelectBtn"));
    searchFor("CW-2100 Roller Bed");
    ASSERT_TRUE(tapInside("CW-2111 Roller"));
    ASSERT_TRUE(tapControl("HideBtn"));
    ASSERT_TRUE(tapControl("Reset"));
    t.frames(1);
    EXPECT_EQ(displayed(), model);
    EXPECT_EQ(describe(*model), loaded);
    for (const auto& root : engine::Scene::current()->roots()) EXPECT_NE(root->name(), "machine Copy");
}

// Low memory lets a search step go from the middle of the stack while a later step still shows
// its holder: the holder must stay until nothing refers to it, and the part found must come
// back into the model, not go with the holder.
TEST_F(Mementos, ReleasedStepsNeverTakeAPartOfTheModelWithThem) {
    const auto loaded = describe(*model);
    searchFor("CW-2000 Conveyor");
    ASSERT_EQ(displayed()->name(), "machine Copy");
    ASSERT_TRUE(tapInside("CW-2310 Drive Motor"));
    ASSERT_TRUE(tapControl("HideBtn"));
    ASSERT_TRUE(tapInside("CW-2111 Roller"));
    ASSERT_TRUE(tapControl("HideBtn"));
    ASSERT_EQ(rc().Mementos.size(), 4u);
    const View top = view();

    EXPECT_EQ(rc().releaseOlderMementos(), 1u);  // the search step itself
    t.frames(2);
    EXPECT_EQ(view().objects, top.objects) << "the view on screen is untouched";
    ASSERT_TRUE(tapControl("stepBackBtn"));
    EXPECT_EQ(displayed()->name(), "machine Copy");
    EXPECT_NE(PartLocator::find("CW-2111 Roller"), nullptr);
    EXPECT_EQ(PartLocator::find("CW-2300 Drive Unit"), nullptr) << "still hidden in this step";
    ASSERT_TRUE(tapControl("stepBackBtn"));
    t.frames(1);
    EXPECT_EQ(displayed(), model);
    EXPECT_EQ(describe(*model), loaded);
    EXPECT_FALSE(shown("stepBackBtn"));
}

// The basket keeps a copy of its own of the group, whatever the views do with the model's
// objects afterwards, and across leaving the viewer.
TEST_F(Mementos, TheBasketsCopyOfAGroupIsItsOwn) {
    ASSERT_TRUE(tapInside("CW-2310 Drive Motor"));
    ASSERT_TRUE(tapControl("SelectBtn"));
    ASSERT_TRUE(tapInside("CW-2310 Drive Motor"));
    ASSERT_EQ(basketItem(), "CW-2300 Drive Unit");
    GameObject* group = PartLocator::find("CW-2300 Drive Unit");
    const std::size_t objects = describe(*group).size();
    const std::size_t meshes = group->getComponentsInChildren<engine::MeshRenderer>(true).size();
    ASSERT_TRUE(tapControl("InfoCanvas/AddToBasket"));
    ASSERT_EQ(BasketManager::BM->Items.size(), 1u);
    GameObject* copy = BasketManager::BM->Items[0]->item().get();
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->isDescendantOf(*model));

    ASSERT_TRUE(tapControl("HideBtn"));
    ASSERT_TRUE(tapControl("Reset"));
    ScenesManager::SM->changeToScene(Scenes::Menu);
    t.frames(2);
    ASSERT_EQ(BasketManager::BM->Items[0]->item().get(), copy) << "the copy outlives the viewer";
    EXPECT_EQ(copy->name(), "CW-2300 Drive Unit");
    EXPECT_EQ(describe(*copy).size(), objects);
    EXPECT_EQ(copy->getComponentsInChildren<engine::MeshRenderer>(true).size(), meshes);
}
