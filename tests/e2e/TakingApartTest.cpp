// Taking the demo machine apart through the program, as a script drives it: tap a part, isolate,
// tap one level deeper, hide, undo, reset, search; tap-part's errors.
#include <gtest/gtest.h>

#include "tests/e2e/AppRun.h"

using testing_support::ServerProcess;
using testing_support::TempFolder;

namespace {

class TakingApart : public ::testing::Test {
protected:
    TakingApart() : app(server, folder.path() / "data") {
        for (const char* f : {"General_cratewise.glb", "iOS_cratewise.glb"})
            std::filesystem::copy_file(std::filesystem::path(PARTSVIEW_DEMO_BUNDLES) / f, server.bundles() / "demo" / f,
                                       std::filesystem::copy_options::overwrite_existing);
    }
    testing_support::ProcessResult viewer(const std::string& steps) {
        // A demo run opens with the demo notice over the machine.
        return app.script("tap DemoButton\nwait 3\nexpect-log [RuntimeController][ReloadMachine] loaded latest memento\n"
                          "tap DemoClose\n" + steps);
    }

    ServerProcess server;
    TempFolder folder;
    AppRun app;
};

}  // namespace

TEST_F(TakingApart, TapIsolateTapDeeperHideUndoResetAndSearch) {
    auto run = viewer(R"(tap-part CW-2311 Motor Housing
expect Part CW-2000 Conveyor
expect-log [ClickEvent] CLICKED: CW-2311 Motor Housing
tap SelectBtn
frames 3
tap-part CW-2311 Motor Housing
expect Part CW-2300 Drive Unit
tap HideBtn
frames 3
tap stepBackBtn
frames 3
tap-part CW-2311 Motor Housing
expect Part CW-2300 Drive Unit
tap Reset
frames 3
expect-log [RuntimeController][Resetviewer] deleted memento #1
tap SearchButton
type InputField CW-2111 Roller
tap SearchButton
frames 3
tap-part CW-2111 Roller
expect Part CW-2111 Roller
tap stepBackBtn
frames 3
tap-part CW-5001 Cabinet Housing
expect Part CW-5000 Control Cabinet
)");
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

// What a new user does on a phone: select a part, turn and pinch around it without losing it,
// isolate it, zoom in and out, Fit, find a roller by a word of its name from the keyboard and
// put it in the basket.
TEST_F(TakingApart, OnAPhoneTheSelectionSurvivesOrbitsAndASearchedRollerGoesInTheBasket) {
    auto run = app.script(R"(tap DemoButton
wait 3
expect-log [RuntimeController][ReloadMachine] loaded latest memento
tap DemoClose
tap-part CW-2311 Motor Housing
expect-log [ClickEvent] CLICKED: CW-2311 Motor Housing
expect Part CW-2000 Conveyor
drag 100 360 500 300 0.4
pinch 150 400 200 420 0.3
expect Part CW-2000 Conveyor
expect Breadcrumb/Label Cratewise
tap SelectBtn
expect Breadcrumb/Label Cratewise › CW-2000 Conveyor
scroll 5
scroll -15
key +
key -
tap FitButton
double-tap 60 400
key F
tap SearchButton
type InputField Roller
key Enter
expect nothingFound/Card/Title Nothing found
expect Alternative0/Label CW-2111 Roller
tap Alternative0
expect Part CW-2111 Roller
expect Breadcrumb/Label Cratewise › CW-2111 Roller
tap AddToBasket
expect basketAmount 1
tap Breadcrumb/Crumb0
expect Breadcrumb/Label Cratewise
)",
                          {"--screen", "720x1280", "--density", "320", "--insets", "48,0,0,0"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // Only the one tap selected; no drag or pinch deselected on the way.
    EXPECT_EQ(run.output.find("Clicked nothing"), run.output.rfind("Clicked nothing")) << run.output;
}

TEST_F(TakingApart, TapPartOnAPartThatIsNotOnScreenIsAScriptError) {
    auto missing = viewer("tap-part CW-0000 No Such Part\n");
    EXPECT_EQ(missing.exitCode, 2) << missing.output;
    EXPECT_NE(missing.output.find("no active part \"CW-0000 No Such Part\""), std::string::npos) << missing.output;

    // A hidden part is no longer active.
    auto hidden = viewer("tap-part CW-5001 Cabinet Housing\ntap HideBtn\nframes 3\ntap-part CW-5001 Cabinet Housing\n");
    EXPECT_EQ(hidden.exitCode, 2) << hidden.output;
    // Nor is the camera a part.
    auto camera = viewer("tap-part Main Camera\n");
    EXPECT_EQ(camera.exitCode, 2) << camera.output;
}
