/*
 * Runs the layer checker on the project's own tree and on small trees planted in the temporary
 * folder. The real table is loaded for the project tree, for the questions about modules and
 * edges, and for most planted trees; the tests of allowed pairs and malformed tables bring their
 * own text. Planted files hold little more than include lines, since the checker reads text and
 * compiles nothing. Expected reports are compared whole, so their order and line numbers count as
 * well as their wording.
 */
#include <fstream>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/layers/LayerCheck.h"

namespace fs = std::filesystem;

namespace {

// Throws instead of asserting, because a fatal gtest assertion cannot be used in a function that
// returns a value. A table file that cannot be opened ends here too: parse reads no line from it
// and reports that no module is listed.
LayerCheck loadTable() {
    std::ifstream in(PV_LAYER_TABLE);
    std::string error;
    auto check = LayerCheck::parse(in, error);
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
        // Two random numbers in the name keep test programs running at the same time out of each
        // other's trees.
        root_ = fs::temp_directory_path() / ("pv-layers-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(root_);
    }
    ~TempTree() {
        std::error_code ec;
        // The error_code form is used so that a failed removal does not throw out of the
        // destructor.
        fs::remove_all(root_, ec);
    }
    void write(const std::string& relative, const std::string& text) {
        fs::create_directories((root_ / relative).parent_path());
        // The stream is a temporary and closes at the end of the statement, so the text is on disk
        // before a check reads it. Writing the same path again replaces the file.
        std::ofstream(root_ / relative) << text;
    }
    const fs::path& root() const { return root_; }

private:
    fs::path root_;
};

}  // namespace

// The test that guards the project itself: a new include against the layers, or a new source file
// in no module, fails here with the full list of problems.
TEST(Layers, TheTreeIncludesOnlyDownwards) {
    const auto problems = loadTable().check(PV_SOURCE_ROOT);
    EXPECT_TRUE(problems.empty()) << joined(problems);
}

// Pins the real table, so moving a module to another layer may need a change here too.
TEST(Layers, ModulesAndEdgesFollowTheTable) {
    const LayerCheck check = loadTable();
    EXPECT_EQ(check.moduleOf("engine/assets/gltf/GltfLoader.cpp"), "engine/assets/gltf");
    // A subfolder without an entry of its own belongs to the nearest listed folder above it.
    EXPECT_EQ(check.moduleOf("engine/platform/sdl/SdlPlatform.cpp"), "engine/platform");
    EXPECT_EQ(check.moduleOf("app/viewer/InputController.h"), "app/viewer");
    // Lying under engine/ is not enough: the folder is checked, but the file is directly in it and
    // in none of its modules.
    EXPECT_EQ(check.moduleOf("engine/Engine.h"), "");
    EXPECT_TRUE(check.allows("engine/core", "engine/input"));
    EXPECT_FALSE(check.allows("engine/input", "engine/core"));
    EXPECT_FALSE(check.allows("engine/core", "engine/platform"));
    EXPECT_FALSE(check.allows("engine/ui", "engine/physics"));  // same layer: neither way
    EXPECT_FALSE(check.allows("engine/render", "app/core"));    // the engine never includes app/
    EXPECT_TRUE(check.allows("app/viewer", "app/machines"));
    EXPECT_FALSE(check.allows("app/core", "app/machines"));
    // The branches stand beside the stack: they see what they stand on, nothing sees them.
    EXPECT_TRUE(check.allows("server", "engine/core"));
    // The server's base is below the renderer, so standing beside the stack does not open all of
    // it.
    EXPECT_FALSE(check.allows("server", "engine/render"));
    EXPECT_FALSE(check.allows("server", "app/core"));
    EXPECT_TRUE(check.allows("tools", "engine/automation"));
    EXPECT_FALSE(check.allows("tools", "app/main"));
    EXPECT_FALSE(check.allows("tools", "server"));
    EXPECT_FALSE(check.allows("server", "tools"));
    EXPECT_FALSE(check.allows("app/main", "server"));
    EXPECT_FALSE(check.allows("app/main", "tools"));
}

// The checker itself: a planted upward include, an include of a module the table does not know
// and a file outside every module are each reported with the file and line.
TEST(Layers, APlantedWrongIncludeFails) {
    TempTree tree;
    tree.write("engine/core/Time.h", "#pragma once\n");
    tree.write("engine/input/Input.cpp", "#include \"engine/input/Input.h\"\n\n#include \"engine/core/Time.h\"\n");
    // The first include points downwards and must stay out of the report; the second has spaces on
    // both sides of the # and must still be seen.
    tree.write("engine/render/Camera.cpp",
               "#include \"engine/core/Time.h\"\n  #  include \"app/core/GlobalControl.h\"\n");
    // wizardry lies under engine/, so it counts as a project header and is reported as unknown
    // instead of being passed over like a system header.
    tree.write("app/core/Scenes.cpp", "#include \"engine/render/Camera.h\"\n#include \"engine/wizardry/Spell.h\"\n");
    tree.write("engine/Loose.cpp", "int x;\n");

    const auto problems = loadTable().check(tree.root());
    // Sorted by plain character order, which puts the capital L of "engine/Loose.cpp" before
    // "engine/input".
    const std::vector<std::string> expected = {
        "app/core/Scenes.cpp:2: includes engine/wizardry/Spell.h, which lies in no module of the layer table",
        "engine/Loose.cpp: lies in no module of the layer table",
        "engine/input/Input.cpp:3: engine/input may not include engine/core (engine/core/Time.h)",
        "engine/render/Camera.cpp:2: engine/render may not include app/core (app/core/GlobalControl.h)",
    };
    EXPECT_EQ(problems, expected) << joined(problems);
}

// Every spelling of an include that reaches a wrong header fails, whatever path it takes there,
// and two classes of one module that include each other's headers fail as a pair.
TEST(Layers, EverySpellingOfAWrongIncludeFails) {
    TempTree tree;
    tree.write("engine/core/Time.h", "#pragma once\n");
    tree.write("engine/input/Input.h", "#pragma once\n");
    tree.write("engine/input/Touch.h", "#pragma once\n");
    tree.write("engine/input/Input.cpp",
               "#include \"engine/core/Time.h\"\n"     // quoted
               "#include <engine/core/Time.h>\n"         // angle brackets
               "#include \"../core/Time.h\"\n"          // relative to the file
               "#include \"./../core/../core/Time.h\"\n"
               "#include \"Touch.h\"\n"                 // beside the file: allowed
               "#include <vector>\n"                    // not a project header
               "#include \"../../../outside/X.h\"\n");  // leaves the tree: not checked
    tree.write("engine/input/Touch.cpp", "#include \"engine/input/Input.h\"\n");
    tree.write("server/src/Routes.cpp", "#include \"engine/core/Time.h\"\n#include \"app/core/Scenes.h\"\n");
    // Two steps up from tools/modelgen is the root, so the second name becomes
    // "server/src/Routes.h" although that file is not in the tree.
    tree.write("tools/modelgen/main.cpp", "#include <engine/core/Time.h>\n#include \"../../server/src/Routes.h\"\n");
    tree.write("app/core/Scenes.h", "#pragma once\n");
    tree.write("app/main/main.cpp",
               "#include \"app/core/Scenes.h\"\n#include \"server/src/Routes.h\"\n#include <tools/modelgen/Glb.h>\n");
    // One class depending on another through its .cpp, the other back through its header.
    tree.write("app/viewer/ClickEvent.h", "#pragma once\n");
    // The bare name is found beside this file, so RuntimeController.h has to exist in the tree for
    // the edge to be seen.
    tree.write("app/viewer/ClickEvent.cpp", "#include \"app/viewer/ClickEvent.h\"\n#include \"RuntimeController.h\"\n");
    tree.write("app/viewer/RuntimeController.h", "#pragma once\n#include <app/viewer/ClickEvent.h>\n");

    const auto problems = loadTable().check(tree.root());
    // Layer problems come first, in file order, and class pairs follow in class order, because
    // pairs are judged after the last file is read.
    const std::vector<std::string> expected = {
        "app/main/main.cpp:2: app/main may not include server (server/src/Routes.h)",
        "app/main/main.cpp:3: app/main may not include tools (tools/modelgen/Glb.h)",
        "engine/input/Input.cpp:1: engine/input may not include engine/core (engine/core/Time.h)",
        "engine/input/Input.cpp:2: engine/input may not include engine/core (engine/core/Time.h)",
        "engine/input/Input.cpp:3: engine/input may not include engine/core (engine/core/Time.h)",
        "engine/input/Input.cpp:4: engine/input may not include engine/core (engine/core/Time.h)",
        "server/src/Routes.cpp:2: server may not include app/core (app/core/Scenes.h)",
        "tools/modelgen/main.cpp:2: tools may not include server (server/src/Routes.h)",
        "app/viewer/ClickEvent and app/viewer/RuntimeController include each other's headers "
        "(app/viewer/ClickEvent.cpp:2, app/viewer/RuntimeController.h:2)",
        "engine/input/Input and engine/input/Touch include each other's headers "
        "(engine/input/Input.cpp:5, engine/input/Touch.cpp:1)",
    };
    EXPECT_EQ(problems, expected) << joined(problems);
}

// A written-down pair may include both ways; once it no longer does, the table must say so.
TEST(Layers, AnAllowedPairPassesUntilItIsBroken) {
    // A and B include each other and are covered by their pair line. D does not include C back, so
    // the second pair is out of date and is the only thing reported.
    std::istringstream table("engine/core\npair engine/core/A engine/core/B\npair engine/core/C engine/core/D\n");
    std::string error;
    const auto check = LayerCheck::parse(table, error);
    ASSERT_TRUE(check) << error;
    TempTree tree;
    tree.write("engine/core/A.cpp", "#include \"engine/core/B.h\"\n");
    tree.write("engine/core/B.h", "#include \"engine/core/A.h\"\n");
    tree.write("engine/core/C.cpp", "#include \"engine/core/D.h\"\n");
    tree.write("engine/core/D.h", "#pragma once\n");
    const std::vector<std::string> expected = {
        "pair engine/core/C engine/core/D no longer include each other's headers: strike it from the table"};
    EXPECT_EQ(check->check(tree.root()), expected);
}

// Each table breaks one rule: a module listed twice, no module at all, a branch on an unlisted
// base, a branch without its colon, a branch named like a module, and a pair with one class.
TEST(Layers, AMalformedTableIsRefused) {
    std::string error;
    std::istringstream twice("engine/core\nengine/input engine/core\n");
    EXPECT_FALSE(LayerCheck::parse(twice, error));
    // The message has to name the repeated module, so that the reader of the table can find it.
    EXPECT_NE(error.find("engine/core"), std::string::npos);
    std::istringstream empty("# nothing\n\n");
    EXPECT_FALSE(LayerCheck::parse(empty, error));
    for (const char* table : {"engine/core\nbranch server: engine/render\n", "engine/core\nbranch server engine/core\n",
                              "engine/core\nbranch engine/core: engine/core\n", "engine/core\npair engine/core/A\n"}) {
        std::istringstream in(table);
        EXPECT_FALSE(LayerCheck::parse(in, error)) << table;
    }
}
