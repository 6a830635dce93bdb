/*
 * Checks the viewer's part tree from its data up to the rows on screen. One test builds an
 * AssemblyTree by hand and filters it without a panel. The others load a bundle from the test
 * server, open the panel, let the slide finish, and then drive it with injected input or direct
 * calls. Rows exist only for the stretch of the list in view, so row names are compared with the
 * start of an expected list, while full counts come from the tree itself. What a 3D pick selects
 * is kept as a snapshot, and selecting through the tree must reproduce it.
 */
#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "app/core/AppConfig.h"
#include "app/core/GlobalControl.h"
#include "app/core/ScenesManager.h"
#include "app/viewer/AssemblyTree.h"
#include "app/viewer/ClickEvent.h"
#include "app/viewer/PartNameIndex.h"
#include "app/viewer/RuntimeController.h"
#include "app/viewer/TreePanel.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/input/InputInjector.h"
#include "engine/net/NetModule.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Icon.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiModule.h"
#include "tests/viewer/ViewerFixture.h"
#include "tools/modelgen/ModelGenerator.h"

using engine::GameObject;
using MachineList::Machine;

namespace {

// The viewer with its tree panel, on a bundle served by the reference back end.
class TreePanelTest : public Viewer {
protected:
    // The machine number must not be 0, because number 0 loads the demo bundle whatever the path
    // says. The assertion ends only this helper, so a test goes on after a failed load.
    void openViewer(const std::string& bundle) {
        open(std::make_shared<Machine>(9, server.origin() + "/bundles/demo/" + bundle, "Line 9", 2));
        ASSERT_NE(RuntimeController::RC, nullptr);
    }
    // The demo bundle is copied under a name of its own, so the model comes through the machine's
    // path. The copy has no overwrite option and throws if Line9.glb is already there, so call
    // this once per test.
    void openDemo() {
        std::filesystem::copy_file(kDemoBundles / "General_cratewise.glb", server.bundles() / "demo" / "Line9.glb");
        openViewer("Line9.glb");
    }
    TreePanel& panel() { return *GameObject::find("TreePanel")->getComponent<TreePanel>(); }
    // The names on the rows that exist, top to bottom.
    std::vector<std::string> rowNames() {
        std::vector<std::string> out;
        for (auto [row, node] : panel().shownRows()) out.push_back(row->findChild("Label")->getComponent<engine::Text>()->text);
        return out;
    }
    // Null means that no built row carries the name; the node may still be in the tree, scrolled
    // out of view or inside a closed group. With duplicate names the topmost row wins.
    GameObject* rowOf(const std::string& name) {
        for (auto [row, node] : panel().shownRows())
            if (row->findChild("Label")->getComponent<engine::Text>()->text == name) return row;
        return nullptr;
    }
    // Cuts an expected list to the number of rows actually built. If v has 9 names and n is 6, the
    // first 6 come back; an n beyond the end gives the whole list.
    static std::vector<std::string> prefix(const std::vector<std::string>& v, std::size_t n) {
        return std::vector<std::string>(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(std::min(n, v.size())));
    }
    // Looks at direct children only, and through the hierarchy rather than GameObject::find, so a
    // part that was hidden is still found.
    GameObject* inModel(const std::string& name) {
        for (const auto& c : displayed()->children())
            if (c->name() == name) return c.get();
        return nullptr;
    }
    // Everything a selection changes, compared as one value. The selected object is compared by
    // address, so a snapshot stops matching once an undo or reset has put a new copy of the model
    // on screen.
    struct Selection {
        GameObject* selected;
        std::size_t highlighted;
        std::string label;
        bool isolate, hide, info;
        bool operator==(const Selection&) const = default;
    };
    Selection selection() {
        ClickEvent* c = ClickEvent::ofMainCamera();
        // Lookup by name finds active objects only, so finding a button means it is shown. That
        // does not work for InfoCanvas, which stays active while its display is off, hence the
        // separate call for it.
        auto shown = [](const char* n) { return GameObject::find(n) != nullptr; };
        return {c->correctParent.get(), c->highlightedParts.size(), GameObject::find("InfoCanvas/Part")->getComponent<engine::Text>()->text,
                shown("SelectBtn"), shown("HideBtn"), ClickEvent::infoCanvasShown(*GameObject::find("InfoCanvas"))};
    }
};

}  // namespace

TEST(AssemblyTreeFilter, IgnoresCaseAndAccentsAndKeepsTheAncestorsOfEveryMatch) {
    // Ø keeps its stroke on both sides and differs only in case, whereas É must also lose its
    // accent to match e.
    EXPECT_EQ(PartNameIndex::fold("Écrou M8 Ø12"), PartNameIndex::fold("ecrou m8 ø12"));
    EXPECT_EQ(PartNameIndex::fold("STRASSE"), "strasse");
    EXPECT_EQ(PartNameIndex::fold("Straße"), "strasse");  // full case folding

    testing_support::TestEngine t;
    auto make = [](const char* name, GameObject* parent) -> GameObject& {
        GameObject& o = GameObject::create(name);
        if (parent) o.setParent(parent, false);
        return o;
    };
    GameObject& root = make("Machine", nullptr);
    GameObject& drive = make("Antrieb", &root);
    make("Moteur électrique", &drive);
    make("Welle", &drive);
    GameObject& frame = make("Rahmen", &root);
    make("Écrou", &frame);
    AssemblyTree tree;
    tree.build(root);
    auto names = [&] {
        std::vector<std::string> out;
        for (int i : tree.rows()) out.push_back(tree.node(i).name);
        return out;
    };
    // Without a filter the root starts open and the groups below it closed.
    EXPECT_EQ(names(), (std::vector<std::string>{"Machine", "Antrieb", "Rahmen"}));
    struct Case {
        const char* filter;
        std::vector<std::string> rows;
    };
    // The cases run in order on one tree. A match inside a closed group brings its ancestors into
    // view, but a matching group does not bring its children: "Rahmen" leaves out "Écrou". The
    // empty filter comes last to show that the earlier ones left no group open.
    const Case cases[] = {
        {"ELECTRIQUE", {"Machine", "Antrieb", "Moteur électrique"}},
        {"ecrou", {"Machine", "Rahmen", "Écrou"}},
        {"e", {"Machine", "Antrieb", "Moteur électrique", "Welle", "Rahmen", "Écrou"}},
        {"Rahmen", {"Machine", "Rahmen"}},
        {"nothing like it", {}},
        {"", {"Machine", "Antrieb", "Rahmen"}},
    };
    for (const auto& c : cases) {
        tree.setFilter(c.filter);
        EXPECT_EQ(names(), c.rows) << c.filter;
    }
}

TEST_F(TreePanelTest, TheTreeOfTheDemoMachineFollowsItsHierarchyAndOpensAndClosesGroups) {
    openDemo();
    tap(*GameObject::find("TreeButton"));
    t.frames(15);  // the slide
    ASSERT_TRUE(panel().isOpen());
    GameObject* model = displayed();
    // Counts the model's objects independently of the tree, with a stack instead of recursion. The
    // root is counted too, since it has a node of its own.
    std::size_t objects = 0;
    std::vector<GameObject*> stack{model};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        ++objects;
        for (const auto& c : o->children()) stack.push_back(c.get());
    }
    EXPECT_EQ(panel().tree().nodes().size(), objects);

    // The model and its first level, each group with its number of children.
    std::vector<std::string> expected{model->name()};
    for (const auto& c : model->children()) expected.push_back(c->name());
    // The panel builds only the rows that fit, so the names are checked as a prefix. The minimum
    // of 4 keeps an empty or nearly empty list from passing.
    const auto first = rowNames();
    ASSERT_GE(first.size(), 4u);
    EXPECT_EQ(first, prefix(expected, first.size()));
    EXPECT_EQ(panel().tree().rows().size(), expected.size());
    GameObject* conveyor = rowOf("CW-2000 Conveyor");
    ASSERT_NE(conveyor, nullptr);
    EXPECT_EQ(conveyor->findChild("Count")->getComponent<engine::Text>()->text, std::to_string(inModel("CW-2000 Conveyor")->childCount()));

    // Opening a group puts its children under it, indented; closing takes them away.
    tap(*conveyor->findChild("Expander"));
    std::vector<std::string> opened{model->name()};
    for (const auto& group : model->children()) {
        opened.push_back(group->name());
        if (group->name() == "CW-2000 Conveyor")
            for (const auto& c : group->children()) opened.push_back(c->name());
    }
    const auto rows = rowNames();
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows, prefix(opened, rows.size()));
    auto x = [&](const std::string& name) { return rowOf(name)->findChild("Label")->getComponent<engine::RectTransform>()->canvasRect().min.x; };
    EXPECT_GT(x("CW-2100 Roller Bed"), x("CW-2000 Conveyor"));
    // The row is looked up again, because opening the group changed the list since the first
    // lookup.
    tap(*rowOf("CW-2000 Conveyor")->findChild("Expander"));
    EXPECT_EQ(panel().tree().rows().size(), expected.size());

    // The close button slides it away.
    tap(*GameObject::find("TreePanel/TreeClose"));
    EXPECT_FALSE(panel().isOpen());
}

TEST_F(TreePanelTest, ARowTapSelectsAsATapIn3DAndA3DSelectionIsMarkedInTheTree) {
    openDemo();
    panel().open();
    t.frames(15);
    // A tap in 3D on a part deep inside the conveyor selects its top-level group.
    GameObject* conveyor = inModel("CW-2000 Conveyor");
    // Follows the first child down to a leaf, which must carry a mesh to stand for something a tap
    // in 3D can hit.
    GameObject* part = conveyor;
    while (part->childCount() > 0) part = &part->child(0);
    ASSERT_NE(part->getComponent<engine::MeshRenderer>(), nullptr);
    ClickEvent::ofMainCamera()->setParents(part->transform());
    t.frames(1);
    const Selection in3D = selection();
    EXPECT_EQ(in3D.selected, conveyor);
    EXPECT_GT(in3D.highlighted, 1u);
    // Its row is marked.
    GameObject* row = rowOf("CW-2000 Conveyor");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->getComponent<engine::Image>()->color, engine::Color::hex(0xE3ECF7));
    EXPECT_EQ(rowOf("CW-1000 Frame")->getComponent<engine::Image>()->color, engine::Theme::current().surface);

    // Clears the selection first, so that the row tap has to build all of it again and cannot pass
    // on what the 3D pick left behind.
    ClickEvent::ofMainCamera()->hideInfoCanvas();
    t.frames(1);
    EXPECT_EQ(selection().highlighted, 0u);
    tap(*rowOf("CW-2000 Conveyor"));
    EXPECT_EQ(selection(), in3D);

    // The root row is the whole machine, no part to order: it selects nothing and clears the card.
    ASSERT_NE(rowOf(displayed()->name()), nullptr);
    tap(*rowOf(displayed()->name()));
    EXPECT_EQ(selection().highlighted, 0u);
    EXPECT_FALSE(selection().info);
    tap(*rowOf("CW-2000 Conveyor"));
    EXPECT_EQ(selection(), in3D);

    // The part itself, a row deep in the tree, selects what a 3D tap on it selects.
    ClickEvent::ofMainCamera()->hideInfoCanvas();
    const int partNode = panel().tree().nodeOf(part);
    ASSERT_GE(partNode, 0);
    // Selects by node index, which needs no row on screen, unlike tap, which fails for an object
    // that is not there.
    panel().selectNode(partNode);
    t.frames(1);
    EXPECT_EQ(selection(), in3D);

    // A tap in 3D on a group whose row is out of sight scrolls the list to it.
    for (const char* group : {"CW-1000 Frame", "CW-2000 Conveyor"}) panel().toggleExpanded(panel().tree().nodeOf(inModel(group)));
    panel().scrollTo(0);
    t.frames(1);
    GameObject* lastGroup = &displayed()->child(displayed()->childCount() - 1);
    ASSERT_EQ(rowOf(lastGroup->name()), nullptr) << "the list is long enough to hide it";
    GameObject* mesh = lastGroup;
    while (mesh->childCount() > 0) mesh = &mesh->child(0);
    ClickEvent::ofMainCamera()->setParents(mesh->transform());
    t.frames(1);
    GameObject* shownRow = rowOf(lastGroup->name());
    ASSERT_NE(shownRow, nullptr);
    const auto list = GameObject::find("TreePanel/TreeList")->getComponent<engine::RectTransform>()->screenRect();
    // A row could exist just outside the viewport, so its centre must also lie within the list's
    // rectangle.
    EXPECT_TRUE(list.contains(shownRow->getComponent<engine::RectTransform>()->screenRect().center()));
    EXPECT_EQ(shownRow->getComponent<engine::Image>()->color, engine::Color::hex(0xE3ECF7));
}

TEST_F(TreePanelTest, TheEyeHidesAsAnUndoableStep) {
    openDemo();
    panel().open();
    t.frames(15);
    GameObject* frameRow = rowOf("CW-1000 Frame");
    ASSERT_NE(frameRow, nullptr);
    tap(*frameRow->findChild("Eye"));
    EXPECT_FALSE(inModel("CW-1000 Frame")->activeSelf());
    // One memento from loading the model plus one for the hide.
    EXPECT_EQ(RuntimeController::RC->Mementos.size(), 2u);
    EXPECT_NE(GameObject::find("stepBackBtn"), nullptr);
    EXPECT_EQ(rowOf("CW-1000 Frame")->findChild("Eye/Icon")->getComponent<engine::Icon>()->icon, "eyeClosed");
    // The hidden part stays in the tree, so it can be shown again.
    tap(*rowOf("CW-2000 Conveyor")->findChild("Expander"));

    RuntimeController::RC->UndoMemento();
    t.frames(2);
    // The undo replaces the displayed model, so the part is looked up afresh; a pointer taken
    // before it would refer to the old copy.
    EXPECT_TRUE(inModel("CW-1000 Frame")->activeSelf());
    EXPECT_EQ(panel().tree().root(), displayed()) << "the tree follows the model the undo put on screen";
    EXPECT_EQ(rowOf("CW-1000 Frame")->findChild("Eye/Icon")->getComponent<engine::Icon>()->icon, "eye");
    EXPECT_TRUE(panel().tree().node(panel().tree().nodeOf(inModel("CW-2000 Conveyor"))).expanded) << "open groups stay open";

    // Hide, show again, then reset: the model is whole and the stack is down to one.
    tap(*rowOf("CW-1000 Frame")->findChild("Eye"));
    tap(*rowOf("CW-1000 Frame")->findChild("Eye"));
    EXPECT_TRUE(inModel("CW-1000 Frame")->activeSelf());
    // The undo left 1 memento; hiding makes 2 and showing again makes 3, since each tap on the eye
    // is a step of its own.
    EXPECT_EQ(RuntimeController::RC->Mementos.size(), 3u);
    RuntimeController::RC->ResetViewer();
    t.frames(2);
    EXPECT_EQ(RuntimeController::RC->Mementos.size(), 1u);
    EXPECT_TRUE(inModel("CW-1000 Frame")->activeSelf());
}

TEST_F(TreePanelTest, TheFilterFieldNarrowsTheTree) {
    openDemo();
    panel().open();
    t.frames(15);
    // The tap gives the field the focus, so the injected text has somewhere to go.
    tap(*GameObject::find("TreePanel/TreeFilter"));
    engine::InputInjector::text("DRIVE motor");
    t.frames(2);
    const auto rows = rowNames();
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows[0], displayed()->name());
    EXPECT_EQ(rows[1], "CW-2000 Conveyor");
    EXPECT_EQ(rows[3], "CW-2310 Drive Motor");
    EXPECT_EQ(rowOf("CW-1000 Frame"), nullptr);
}

TEST_F(TreePanelTest, OnTheLargeModelOnlyTheVisibleRowsExist) {
    tools::ModelGenerator::Settings big;
    big.parts = 20000;
    big.triangles = 40000;
    big.partsPerAssembly = 2000;
    const auto bytes = tools::ModelGenerator::generate(big);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the viewer asks for it.
    std::ofstream(server.bundles() / "demo" / "Big.glb", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    openViewer("Big.glb");
    panel().open();
    t.frames(15);
    const AssemblyTree& tree = panel().tree();
    // More nodes than parts, because the root and the groups have nodes too.
    EXPECT_GT(tree.nodes().size(), 20000u);
    // Open the module and one assembly of 2,000 parts.
    int assembly = -1;
    // Finds the assembly by its child count, which must stay equal to partsPerAssembly above.
    for (int i = 0; i < static_cast<int>(tree.nodes().size()) && assembly < 0; ++i)
        if (tree.node(i).children.size() == 2000) assembly = i;
    ASSERT_GE(assembly, 0);
    panel().scrollTo(assembly);
    // Opens each closed ancestor from the assembly upwards. The loop stops before node 0, the
    // root, which is already open: toggling it would close the whole tree.
    for (int p = tree.node(assembly).parent; p > 0; p = tree.node(p).parent) panel().toggleExpanded(p);
    panel().toggleExpanded(assembly);
    t.frames(1);
    EXPECT_GT(tree.rows().size(), 2000u);
    const std::size_t built = GameObject::find("TreePanel/TreeList/Content")->childCount();
    EXPECT_LE(built, 12u) << "rows for what fits in the viewport, not for every part";
    // Scrolled to the last part, the rows show the end of the list.
    const int last = tree.node(assembly).children.back();
    panel().scrollTo(last);
    t.frames(1);
    GameObject* lastRow = rowOf(tree.node(last).name);
    ASSERT_NE(lastRow, nullptr);
    const auto inside = GameObject::find("TreePanel/TreeList")->getComponent<engine::RectTransform>()->screenRect();
    EXPECT_TRUE(inside.contains(lastRow->getComponent<engine::RectTransform>()->screenRect().center()));
    // Scrolling past some 2,000 rows must leave as many row objects as before, so rows that go out
    // of view do not pile up.
    EXPECT_EQ(GameObject::find("TreePanel/TreeList/Content")->childCount(), built);
}
