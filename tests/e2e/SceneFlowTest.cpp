#include <gtest/gtest.h>

#include <sstream>

#include "tests/e2e/AppRun.h"

using testing_support::ServerProcess;
using testing_support::TempFolder;

// Paths of scenes through the program, with where each back leads: a back button, the viewer's
// return, or the device back key. No path may leave the user without a way to the menu.
TEST(SceneFlow, EveryBackLeadsOnAndNoPathTrapsTheUser) {
    ServerProcess server;
    TempFolder folder;
    AppRun app(server, folder.path() / "data");
    struct Case {
        const char* what;
        const char* start;
        const char* script;
        bool online = false;  // the demo panel opens only with a network
    };
    const Case cases[] = {
        {"menu, machines, back", "Menu",
         "tap Machine\nexpect-scene MachineList\ntap TopBar/BackButton\nexpect-scene Menu\n"},
        {"machines with no previous scene: the menu", "MachineList", "tap TopBar/BackButton\nexpect-scene Menu\n"},
        {"viewer, device back, back: the menu, not the machine list again", "Menu",
         "tap Machine\nframes 3\ntap MachinePanel\nexpect-scene RuntimeViewer\nkey back\nframes 1\nexpect-scene MachineList\n"
         "tap TopBar/BackButton\nexpect-scene Menu\n", true},
        // The viewer's return button leads to the scene flow's entry, which hands on by itself
        // once the statement is accepted.
        {"viewer, return: the entry scene", "Menu",
         "tap Machine\nframes 3\ntap MachinePanel\nexpect-scene RuntimeViewer\ntap ReturnButton\nexpect-scene PrivacyStatement\n", true},
        {"settings, back", "Menu", "tap Settings\nexpect-scene Settings\ntap Back\nexpect-scene Menu\n"},
        {"help, back", "Menu", "tap Help\nexpect-scene Help\ntap TopBar/BackButton\nexpect-scene Menu\n"},
        {"registration with no previous scene: the sign-in", "Register", "tap BackButton\nexpect-scene Login\n"},
        {"sign-in, registration, back", "Login", "tap SignUpText\nexpect-scene Register\ntap BackButton\nexpect-scene Login\n"},
        // The demo has no account and no machine list: its way back is the sign-in form.
        {"demo, basket, back, back: the sign-in", "Login",
         "tap DemoButton\nexpect-scene RuntimeViewer\ntap DemoClose\ntap BasketButton\nexpect-scene basket\n"
         "tap TopBar/BackButton\nexpect-scene RuntimeViewer\nkey back\nframes 1\nexpect-scene Login\n", true},
        {"basket by the device key", "basket", "key back\nframes 1\nexpect-scene Menu\n"},
        {"price request by the device key", "RequestPrice", "key back\nframes 1\nexpect-scene basket\nkey back\nframes 1\nexpect-scene Menu\n"},
        {"the device key at every press, then it quits in the menu", "RuntimeViewer",
         "key back\nframes 1\nexpect-scene MachineList\nkey back\nframes 1\nexpect-scene Menu\ntap Help\nkey back\nframes 1\n"
         "expect-scene Menu\nkey back\nframes 1\nexpect-log [ScenesManager] Scene was 'Menu' quitting app.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A scene change takes effect at the start of the next frame: one more after each tap.
        std::string script;
        std::istringstream lines(c.script);
        for (std::string line; std::getline(lines, line);) script += line + (line.rfind("tap ", 0) == 0 ? "\nframes 1\n" : "\n");
        auto run = app.script(script, c.online ? std::vector<std::string>{} : std::vector<std::string>{"--offline"}, c.start);
        EXPECT_EQ(run.exitCode, 0) << run.output;
    }
}
