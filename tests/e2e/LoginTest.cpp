#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/e2e/AppRun.h"

using testing_support::ServerProcess;
using testing_support::TempFolder;

namespace {

bool says(const testing_support::ProcessResult& r, const std::string& fragment) {
    return r.output.find(fragment) != std::string::npos;
}

std::string signInScript(const std::string& email, const std::string& password) {
    return "type InputEmail " + email + "\ntype InputPassword " + password + "\ntap LoginButton\nframes 2\n";
}

}  // namespace

TEST(LoginFlow, SignInRenewalRefusalAndOfflineStartAgainstTheReferenceBackEnd) {
    ServerProcess server;
    TempFolder folder;
    AppRun app(server, folder.path() / "data");
    std::filesystem::create_directories(app.data());
    std::ofstream(app.data() / "MachineData.txt") << "01/01/2026 00:00:00\nold\n";

    // Wrong password: the message, no files.
    auto wrong = app.script(signInScript(server.seedEmail(), "not-the-password") + "expect MessageLabel Invalid credentials.\n");
    EXPECT_EQ(wrong.exitCode, 0) << wrong.output;
    EXPECT_FALSE(app.has("bearer.txt"));

    // An empty field: only the e-mail message.
    // What a screen reader is told of the form: a password field by its hint, never its text.
    auto empty = app.script("tap LoginButton\nexpect MessageLabel The 'Email' field is empty.\nexpect-log [Login] Either the 'Email' or 'Password' field is empty.\n"
                            "expect-access InputPassword textfield Password\nexpect-access EyeToggle button Show password\n"
                            "expect-access ForgotPassword link Forgot password?\nexpect-access LoginButton button Sign in\n");
    EXPECT_EQ(empty.exitCode, 0) << empty.output;

    // Sign-in: the menu opens, the four files and the refresh token are written, the old data goes.
    auto signIn = app.script(signInScript(server.seedEmail(), server.seedPassword()) +
                             "expect-log [ScenesManager] Changing to scene: Menu\n");
    ASSERT_EQ(signIn.exitCode, 0) << signIn.output;
    EXPECT_EQ(app.value("email.txt"), server.seedEmail());
    EXPECT_EQ(app.value("dealer_name.txt"), "PartsView Demo Dealer");
    EXPECT_EQ(app.value("dealer_phone_number.txt"), "31201234567");
    EXPECT_FALSE(app.has("MachineData.txt"));
    ASSERT_TRUE(app.has("token.txt"));
    ASSERT_TRUE(app.has("bearer.txt"));
    // Credentials are kept encrypted; the password is never written anywhere.
    EXPECT_EQ(app.raw("bearer.txt").find("pv1:"), 20u);
    for (const auto& entry : std::filesystem::directory_iterator(app.data()))
        EXPECT_EQ(app.raw(entry.path().filename().string()).find(server.seedPassword()), std::string::npos) << entry.path();
    EXPECT_FALSE(says(signIn, server.seedPassword()));
    const std::string firstToken = app.raw("token.txt");

    // A restart renews the sign-in without the form.
    auto renew = app.script("frames 2\nexpect-log [ScenesManager] Changing to scene: Menu\n");
    EXPECT_EQ(renew.exitCode, 0) << renew.output;
    EXPECT_NE(app.raw("token.txt"), firstToken);  // the refresh token was rotated

    // A used refresh token is refused: the form is shown and the files stay.
    const std::string bearerBefore = app.raw("bearer.txt");
    std::ofstream(app.data() / "token.txt") << firstToken;
    auto refused = app.script("frames 3\n");
    EXPECT_EQ(refused.exitCode, 0);
    EXPECT_FALSE(says(refused, "Changing to scene: Menu")) << refused.output;
    EXPECT_EQ(app.raw("bearer.txt"), bearerBefore);

    // Offline with a token: straight to the menu, no call.
    auto offline = app.script("frames 2\nexpect-log [InitalizationCheck] No internet connection available. Cannot check latest credentials..\n"
                              "expect-log Changing to scene: Menu\n", {"--offline"});
    EXPECT_EQ(offline.exitCode, 0) << offline.output;
}

TEST(LoginFlow, WithoutATokenTheFormShowsAndTheDemoNeedsNoNetwork) {
    ServerProcess server;
    TempFolder folder;
    AppRun app(server, folder.path() / "data");
    auto offline = app.script("frames 3\n", {"--offline"});
    EXPECT_FALSE(says(offline, "Changing to scene: Menu")) << offline.output;
    EXPECT_FALSE(says(offline, "[HttpClient]"));

    auto demo = app.script("tap DemoButton\nframes 2\nexpect-log [ScenesManager] Changing to scene: RuntimeViewer\n", {"--offline"});
    EXPECT_EQ(demo.exitCode, 0) << demo.output;
    EXPECT_FALSE(app.has("email.txt"));
    EXPECT_FALSE(app.has("token.txt"));

    auto reset = app.script("tap ForgotPassword\nexpect-log [Platform] Open address: " + server.origin() + "/forgot-password\n");
    EXPECT_EQ(reset.exitCode, 0) << reset.output;
}

// Only the sign-in button and Enter in the password field send a sign-in: a tap elsewhere after
// typing the password (which ends its editing) sends nothing, and one press sends one request.
TEST(LoginFlow, OnlyTheSignInButtonOrEnterSendsASignInAndEachSendsOne) {
    ServerProcess server;
    TempFolder folder;
    auto signIns = [&] {
        const std::string log = server.stderrText();
        std::size_t n = 0;
        for (std::size_t at = log.find("[request] POST /login "); at != std::string::npos; at = log.find("[request] POST /login ", at + 1)) ++n;
        return n;
    };
    struct Case {
        const char* what;
        const char* then;
        std::size_t requests;
    };
    const Case cases[] = {
        {"the eye toggle", "tap InputPassword/EyeToggle\ntap InputPassword/EyeToggle\n", 0},
        {"Try the demo", "tap DemoButton\n", 0},
        {"the e-mail field", "tap InputEmail\nwait 0.3\n", 0},
        {"one press of Sign in", "tap LoginButton\n", 1},
        {"Enter in the password field", "key enter\n", 1},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AppRun app(server, folder.path() / ("data" + std::to_string(run++)));  // no stored sign-in
        const std::size_t before = signIns();
        auto r = app.script("type InputEmail " + server.seedEmail() + "\ntype InputPassword " + server.seedPassword() + "\n" +
                            c.then + "frames 3\n");
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(signIns() - before, c.requests);
        EXPECT_EQ(says(r, "Changing to scene: Menu"), c.requests == 1) << r.output;
    }
}

// Without a mouse: Tab walks the form in reading order (the eye switch sits at the end of the
// password field's row), Shift+Tab walks back and both wrap; typing goes to the focused field,
// and Enter in the password field or on the button signs in, once, against the back end.
TEST(LoginFlow, TheKeyboardAloneSignsIn) {
    ServerProcess server;
    TempFolder folder;
    const std::string walk =
        "key Tab\nexpect-focus InputEmail\nkey Tab\nexpect-focus InputPassword\nkey Tab\nexpect-focus EyeToggle\n"
        "key Tab\nexpect-focus LoginButton\nkey Tab\nexpect-focus ForgotPassword\nkey Tab\nexpect-focus SignUpText\n"
        "key Tab\nexpect-focus DemoButton\nkey Tab\nexpect-focus InputEmail\n"
        "key Shift+Tab\nexpect-focus DemoButton\nkey Shift+Tab\nexpect-focus SignUpText\n";
    // From the e-mail field on.
    const std::string typed = "expect-focus InputEmail\ntext " + server.seedEmail() + "\nkey Tab\ntext " + server.seedPassword() + "\n";
    struct Case {
        const char* what;
        std::string script;
    };
    const Case cases[] = {
        {"Enter in the password field", walk + "key Tab\nkey Tab\n" + typed + "key Enter\n"},
        {"Enter on the button", "key Tab\n" + typed + "key Tab\nkey Tab\nexpect-focus LoginButton\nkey Enter\n"},
        {"Space on the button", "key Tab\n" + typed + "key Tab\nkey Tab\nkey Space\n"},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AppRun app(server, folder.path() / ("data" + std::to_string(run++)));
        auto r = app.script(c.script + "wait-log 30 Changing to scene: Menu\nframes 2\nexpect-scene Menu\n");
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_TRUE(app.has("token.txt")) << "the sign-in is kept";
    }
}

// Escape is the back key: in an edited field it first leaves the field, then it goes back a scene.
TEST(LoginFlow, EscapeLeavesTheFieldFirstThenGoesBack) {
    ServerProcess server;
    TempFolder folder;
    AppRun app(server, folder.path() / "data");
    auto r = app.script(
        "key Tab\nkey Tab\nkey Tab\nkey Tab\nkey Tab\nkey Tab\nexpect-focus SignUpText\nkey Enter\nframes 2\nexpect-scene Register\n"
        "key Tab\nexpect-focus InputEmail\ntext someone@example.com\nkey Escape\nframes 1\nexpect-scene Register\n"
        "expect-focus InputEmail\nexpect InputEmail someone@example.com\nkey Escape\nframes 2\nexpect-scene Login\n");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(says(r, "[ScenesManager] Escape button has been pressed.")) << r.output;
}

namespace {

// A small tmpfs of its own at `dir` for the test's length (root only).
class SmallFilesystem {
public:
    explicit SmallFilesystem(std::filesystem::path dir) : dir_(std::move(dir)) {
        std::filesystem::create_directories(dir_);
        mounted_ = ::geteuid() == 0 && std::system(("mount -t tmpfs -o size=1m,mode=0700 tmpfs '" + dir_.string() + "' 2>/dev/null").c_str()) == 0;
    }
    ~SmallFilesystem() {
        if (mounted_) std::system(("umount '" + dir_.string() + "'").c_str());
    }
    bool mounted() const { return mounted_; }
    void fill() {
        std::ofstream out(dir_ / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        for (int i = 0; i < 1024 && out; ++i) out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    void makeReadOnly(bool readOnly) {
        std::system(("mount -o remount," + std::string(readOnly ? "ro" : "rw") + " '" + dir_.string() + "'").c_str());
    }

private:
    std::filesystem::path dir_;
    bool mounted_ = false;
};

}  // namespace

// A full or read-only data folder does not sign the user out: the renewal, which would use up
// the stored token with no room for the new one, is not asked for, the screen and the log say
// why, and once there is room again the next start renews as usual. A small tmpfs where root may
// mount one; elsewhere a file size limit of 0 stands for the full disk, and folder modes (or, for
// root, who passes over them, the size limit again) for the read-only one.
TEST(LoginFlow, AFullOrReadOnlyDataFolderKeepsTheSignInAndSaysSo) {
    ServerProcess server;
    TempFolder folder;
    SmallFilesystem fs(folder.path() / "data");
    AppRun app(server, folder.path() / "data");
    // Before any sign-in, the form says that one would not be kept.
    testing_support::ChildLimits noRoom;
    noRoom.fileSizeBytes = 0;
    auto unkept = app.script(
        "frames 2\nexpect MessageLabel PartsView cannot save anything on this device: its storage is full or "
        "read-only. You can sign in, but you will have to sign in again next time; free some space, then "
        "start the app again.\n",
        {}, "Login", noRoom);
    EXPECT_EQ(unkept.exitCode, 0) << unkept.output;
    EXPECT_TRUE(says(unkept, "a sign-in would not be kept")) << unkept.output;
    auto signIn = app.script(signInScript(server.seedEmail(), server.seedPassword()) + "expect-log [ScenesManager] Changing to scene: Menu\n");
    ASSERT_EQ(signIn.exitCode, 0) << signIn.output;
    const std::string token = app.raw("token.txt");

    const std::string notice = "expect MessageLabel PartsView cannot save anything on this device: its storage is full or read-only. "
                               "Your sign-in is kept; free some space, then start the app again.\n";
    const std::string logged = "[Login:InitalizationCheck] The data folder cannot be written (";
    testing_support::ChildLimits fullLimits;
    if (fs.mounted())
        fs.fill();
    else
        fullLimits.fileSizeBytes = 0;
    auto full = app.script("frames 3\n" + notice, {}, "Login", fullLimits);
    EXPECT_EQ(full.exitCode, 0) << full.output;
    EXPECT_TRUE(says(full, logged)) << full.output;
    EXPECT_FALSE(says(full, "Changing to scene: Menu"));
    EXPECT_EQ(app.raw("token.txt"), token);

    testing_support::ChildLimits readOnlyLimits;
    if (fs.mounted()) {
        std::filesystem::remove(app.data() / "filler");
        fs.makeReadOnly(true);
    } else if (::geteuid() != 0) {
        std::filesystem::permissions(app.data(),
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    } else {
        readOnlyLimits.fileSizeBytes = 0;
    }
    auto readOnly = app.script("frames 3\n" + notice, {}, "Login", readOnlyLimits);
    EXPECT_EQ(readOnly.exitCode, 0) << readOnly.output;
    EXPECT_TRUE(says(readOnly, logged)) << readOnly.output;
    EXPECT_EQ(app.raw("token.txt"), token);

    if (fs.mounted())
        fs.makeReadOnly(false);
    else
        std::filesystem::permissions(app.data(), std::filesystem::perms::owner_all);
    auto renewed = app.script("frames 2\nexpect-log [ScenesManager] Changing to scene: Menu\n");
    EXPECT_EQ(renewed.exitCode, 0) << renewed.output;
    EXPECT_NE(app.raw("token.txt"), token);
}

TEST(LoginFlow, TheMenuNamesTheAccountAndSignOutRemovesEveryCredentialButKeepsMachinesAndSettings) {
    ServerProcess server;
    TempFolder folder;
    AppRun app(server, folder.path() / "data");
    auto signIn = app.script(signInScript(server.seedEmail(), server.seedPassword()) +
                             "wait 0.5\nexpect-scene Menu\n"
                             "expect AccountLabel Signed in as " + server.seedEmail() + " · PartsView Demo Dealer\n"
                             // A desktop has no dialer: the number to call shows, after the menu reloads.
                             "tap Support\nframes 2\nexpect-log [Platform] Open address: tel:+31201234567\n"
                             "expect \"SupportNotice/Text\" This device cannot place calls. Call your dealer's support at +31201234567\n"
                             "tap \"SupportNotice/Close\"\nframes 1\n");
    ASSERT_EQ(signIn.exitCode, 0) << signIn.output;
    ASSERT_TRUE(app.has("token.txt"));
    ASSERT_TRUE(app.has("bearer.txt"));
    std::filesystem::create_directories(app.data() / "bundle-cache");
    std::ofstream(app.data() / "bundle-cache" / "kept.marker") << "kept";
    const bool hadPrivacy = app.has("privacyStatement.txt");

    // A restart renews the sign-in; "Sign out" then leads to the sign-in form.
    auto signOut = app.script("wait 0.5\nexpect-scene Menu\ntap SignOutButton\nframes 2\nexpect-scene Login\n"
                              "expect-log [ScenesManager] Signing out.\n");
    ASSERT_EQ(signOut.exitCode, 0) << signOut.output;
    for (const char* file : {"email.txt", "token.txt", "bearer.txt"}) EXPECT_FALSE(app.has(file)) << file;
    EXPECT_TRUE(std::filesystem::exists(app.data() / "bundle-cache" / "kept.marker"));
    EXPECT_EQ(app.has("privacyStatement.txt"), hadPrivacy);

    // The next start shows the form (nothing to renew), and signing in again works.
    auto again = app.script("frames 2\nexpect-scene Login\n" + signInScript(server.seedEmail(), server.seedPassword()) +
                            "wait 0.5\nexpect-scene Menu\n");
    EXPECT_EQ(again.exitCode, 0) << again.output;
    EXPECT_TRUE(app.has("bearer.txt"));
}
