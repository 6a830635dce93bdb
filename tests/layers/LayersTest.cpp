/*
 * Runs the layer check on the project's real source tree and then tests the checker itself, on a
 * planted tree with known mistakes and on tables that must be refused. The tests that need the
 * real layer table load it afresh, so they share no state. Their expectations name real modules,
 * which means that moving a module in the table can require changes here.
 */
#include <fstream>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/layers/LayerCheck.h"

namespace fs = std::filesystem;

namespace {

LayerCheck loadTable() {
    std::ifstream in(PV_LAYER_TABLE);
    std::string error;
    auto check = LayerCheck::parse(in, error);
    // Throwing makes the calling test fail with the reason. A table file that cannot be opened
    // reads as empty and ends here too, as a table without modules.
    if (!check) throw std::runtime_error("layer table " + std::string(PV_LAYER_TABLE) + ": " + error);
    return *check;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    return all;
}

// A throw-away source tree to run the checker on.
class TempTree {
public:
    TempTree() {
        std::random_device rd;
        // Two random numbers in the name keep test runs that go on at the same time out of each
        // other's folders.
        root_ = fs::temp_directory_path() / ("pv-layers-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(root_);
    }
    ~TempTree() {
        std::error_code ec;
        // The overload with an error code does not throw, which matters in a destructor: a
        // leftover folder is better than ending the test program.
        fs::remove_all(root_, ec);
    }
    void write(const std::string& relative, const std::string& text) {
        fs::create_directories((root_ / relative).parent_path());
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the checker opens the file.
        std::ofstream(root_ / relative) << text;
    }
    const fs::path& root() const { return root_; }

private:
    fs::path root_;
};

}  // namespace

TEST(Layers, TheTreeIncludesOnlyDownwards) {
    const auto problems = loadTable().check(PV_SOURCE_ROOT);
    EXPECT_TRUE(problems.empty()) << joined(problems);
}

TEST(Layers, ModulesAndEdgesFollowTheTable) {
    const LayerCheck check = loadTable();
    EXPECT_EQ(check.moduleOf("engine/assets/gltf/GltfLoader.cpp"), "engine/assets/gltf");
    // The sdl folder is no module of its own, so the file falls to the enclosing engine/platform.
    EXPECT_EQ(check.moduleOf("engine/platform/sdl/SdlPlatform.cpp"), "engine/platform");
    EXPECT_EQ(check.moduleOf("app/viewer/InputController.h"), "app/viewer");
    // A file directly in engine/ belongs to no module, since engine itself is not listed.
    EXPECT_EQ(check.moduleOf("engine/Engine.h"), "");
    EXPECT_TRUE(check.allows("engine/core", "engine/input"));
    EXPECT_FALSE(check.allows("engine/input", "engine/core"));
    EXPECT_FALSE(check.allows("engine/core", "engine/platform"));
    EXPECT_FALSE(check.allows("engine/ui", "engine/physics"));  // same layer: neither way
    EXPECT_FALSE(check.allows("engine/render", "app/core"));    // the engine never includes app/
    EXPECT_TRUE(check.allows("app/viewer", "app/machines"));
    EXPECT_FALSE(check.allows("app/core", "app/machines"));
}

// The checker itself: a planted upward include, an include of a module the table does not know
// and a file outside every module are each reported with the file and line.
TEST(Layers, APlantedWrongIncludeFails) {
    TempTree tree;
    tree.write("engine/core/Time.h", "#pragma once\n");
    tree.write("engine/input/Input.cpp", "#include \"engine/input/Input.h\"\n\n#include \"engine/core/Time.h\"\n");
    tree.write("engine/render/Camera.cpp",
               "#include \"engine/core/Time.h\"\n  #  include \"app/core/GlobalControl.h\"\n");
    tree.write("app/core/Scenes.cpp", "#include \"engine/render/Camera.h\"\n#include \"engine/wizardry/Spell.h\"\n");
    tree.write("engine/Loose.cpp", "int x;\n");

    const auto problems = loadTable().check(tree.root());
    // The order is that of the sorted paths, not of the writes above: app comes before engine, and
    // the capital L of Loose sorts before the small i of input.
    const std::vector<std::string> expected = {
        "app/core/Scenes.cpp:2: includes engine/wizardry/Spell.h, which lies in no module of the layer table",
        "engine/Loose.cpp: lies in no module of the layer table",
        "engine/input/Input.cpp:3: engine/input may not include engine/core (engine/core/Time.h)",
        "engine/render/Camera.cpp:2: engine/render may not include app/core (app/core/GlobalControl.h)",
    };
    EXPECT_EQ(problems, expected) << joined(problems);
}

TEST(Layers, AMalformedTableIsRefused) {
    std::string error;
    // The repeated module stands on a different line from the first, so the search for duplicates
    // has to span the whole table.
    std::istringstream twice("engine/core\nengine/input engine/core\n");
    EXPECT_FALSE(LayerCheck::parse(twice, error));
    EXPECT_NE(error.find("engine/core"), std::string::npos);
    std::istringstream empty("# nothing\n\n");
    EXPECT_FALSE(LayerCheck::parse(empty, error));
}
