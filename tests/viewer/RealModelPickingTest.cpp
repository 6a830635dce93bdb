// Taking real third-party models apart: unnamed CAD nodes, parts that are groups at once,
// mirrored transforms, repeated names, deep trees, a model that is one mesh.
#include <gtest/gtest.h>

#include "tests/viewer/PickingSupport.h"

using engine::GameObject;
using MachineList::Machine;

namespace {

const std::filesystem::path kModels = PV_GLTF_TESTDATA;

class RealModel : public Picking, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kModels / GetParam())) GTEST_SKIP() << "no test model " << GetParam();
        // Served under a plain name: the address needs no escaping.
        std::filesystem::copy_file(kModels / GetParam(), server.bundles() / "model.glb",
                                   std::filesystem::copy_options::overwrite_existing);
        open(std::make_shared<Machine>(5, server.origin() + "/bundles/model.glb", "Test machine", 2));
        ASSERT_NE(RuntimeController::RC, nullptr) << GetParam() << " did not load";
    }
    // The first mesh of the displayed model that shows on the screen.
    GameObject* visibleMesh() {
        t.frames(3);
        for (auto* r : displayed()->getComponentsInChildren<engine::MeshRenderer>())
            if (PartLocator::visiblePoint(r->gameObject())) return &r->gameObject();
        return nullptr;
    }
    // The object that a tap on `tapped` selects: its ancestor among the root's children, going
    // down single-child levels, or the root itself.
    GameObject* expectedSelection(GameObject& tapped) {
        GameObject* level = displayed();
        if (&tapped == level) return level;
        while (true) {
            GameObject* top = &tapped;
            while (top->parent() != level) top = top->parent();
            if (level->childCount() == 1 && top != &tapped) {
                level = top;
                continue;
            }
            return top;
        }
    }
};

}  // namespace

TEST_P(RealModel, ATapSelectsAndNamesAPartThatCanBeHiddenIsolatedAndUndone) {
    GameObject* mesh = visibleMesh();
    ASSERT_NE(mesh, nullptr) << "nothing of the model shows";
    const auto expectFramed = [&](const char* what) {
        t.frames(3);
        const OnScreen shown = onScreen();
        EXPECT_GE(shown.share, 0.6f) << what;
        EXPECT_LT(shown.offCentre.x, 0.1f) << what;
        EXPECT_LT(shown.offCentre.y, 0.1f) << what;
    };
    expectFramed("the whole model");
    GameObject* selected = expectedSelection(*mesh);
    const std::string name = selected->name();
    // The one-mesh model is its own root: the tap meets the displayed model's root itself. A root
    // whose one child is the mesh (Box.glb, as modelling tools export) opens that child as the
    // level's root, which counts as the root too.
    const bool isRoot = selected == displayed() || selected->parent()->childCount() == 1;
    const std::string model = GetParam();
    EXPECT_EQ(isRoot, model == "Unicode❤♻Test.glb" || model == "Box.glb");
    ASSERT_TRUE(tapObject(*mesh));
    EXPECT_TRUE(cardShown());
    EXPECT_EQ(cardName(), name);
    // Only the selection is drawn flat: all of its meshes when it holds parts, none when it is one mesh.
    for (const auto& n : flat()) EXPECT_NE(PartLocator::find(n), nullptr);
    if (selected->childCount() > 0 && !isRoot) {
        EXPECT_EQ(flat().size(), selected->getComponentsInChildren<engine::MeshRenderer>().size());
    } else {
        EXPECT_TRUE(flat().empty());
    }
    if (isRoot) {
        // A model that is a single mesh: named, but neither isolated nor hidden (which would
        // leave nothing to show).
        EXPECT_FALSE(shown("InfoCanvas/SelectBtn"));
        EXPECT_FALSE(shown("InfoCanvas/HideBtn"));
        return;
    }
    const std::size_t before = displayed()->getComponentsInChildren<engine::MeshRenderer>().size();
    ASSERT_TRUE(tapControl("HideBtn"));
    const std::size_t gone = before - displayed()->getComponentsInChildren<engine::MeshRenderer>().size();
    EXPECT_EQ(gone, selected->getComponentsInChildren<engine::MeshRenderer>(true).size());
    ASSERT_TRUE(tapControl("stepBackBtn"));
    EXPECT_EQ(displayed()->getComponentsInChildren<engine::MeshRenderer>().size(), before);

    GameObject* again = visibleMesh();
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(tapObject(*again));
    if (shown("InfoCanvas/SelectBtn")) {
        const std::string group = cardName();
        ASSERT_TRUE(tapControl("SelectBtn"));
        EXPECT_EQ(displayed()->name(), group);
        expectFramed("the isolated group");
        ASSERT_TRUE(tapControl("Reset"));
    }
    EXPECT_EQ(rc().Mementos.size(), 1u);
    EXPECT_EQ(displayed()->getComponentsInChildren<engine::MeshRenderer>().size(), before);
}

INSTANTIATE_TEST_SUITE_P(Khronos, RealModel,
                         ::testing::Values("2CylinderEngine.glb", "VC.glb", "NegativeScaleTest.glb", "TransmissionTest.glb",
                                           "MetalRoughSpheresNoTextures.glb", "Box.glb", "Unicode❤♻Test.glb"),
                         [](const auto& model) {
                             std::string n;
                             for (char c : std::string(model.param))
                                 if (std::isalnum(static_cast<unsigned char>(c))) n += c;
                             return n;
                         });
