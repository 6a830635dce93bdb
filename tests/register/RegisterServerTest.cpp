// Registration end to end: the real scene against the reference back end (partsview-server on
// 127.0.0.1, trusted through its own CA file), and with the platform reporting no network.
#include <fstream>
#include <memory>

#include "app/core/AppConfig.h"
#include "app/core/GlobalControl.h"
#include "app/main/AppComponents.h"
#include "engine/core/Log.h"
#include "engine/automation/ModuleSet.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiModule.h"
#include "tests/app/AppTestBase.h"
#include "tests/register/RegisterSceneDriver.h"
#include "tests/support/AppBackendEnvironment.h"
#include "tests/support/ServerProcess.h"
#include "engine/ui/Messages.h"

namespace {


// The app reads the back end's address once, so the server runs and is named before any test.
[[maybe_unused]] ::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new testing_support::AppBackendEnvironment);
testing_support::ServerProcess& backend() { return testing_support::AppBackendEnvironment::server(); }

std::string fileText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Activation mails in the server's outbox that name the address.
int activationMailsFor(const std::string& email) {
    int n = 0;
    const auto outbox = backend().data() / "outbox";
    if (!std::filesystem::exists(outbox)) return 0;
    for (const auto& e : std::filesystem::directory_iterator(outbox)) {
        const std::string name = e.path().filename().string();
        if (name.ends_with("-activation.eml") && fileText(e.path()).find(email) != std::string::npos) ++n;
    }
    return n;
}

class RegisterAgainstServer : public AppTest {
protected:
    RegisterAgainstServer() : AppTest(RegisterSceneDriver::scenesFolder(), withNet()), scene(t) {}
    static engine::ModuleSet::Options withNet() {
        engine::ModuleSet::Options o = uiOnly();
        o.net = true;
        o.caFile = AppConfig::current().caFile;
        return o;
    }
    void SetUp() override {
        ASSERT_TRUE(GlobalControl::hasInternetConnection()) << "the headless platform reports the network reachable unless it is made offline";
        scene.open();
    }

    RegisterSceneDriver scene;
};

// The platform reports no network; the back end runs, so a post would reach it.
class RegisterOffline : public ::testing::Test {
protected:
    RegisterOffline() {
        registerAppComponents();
        engine::ModuleSet::Options o;
        o.net = true;
        o.ui = true;
        o.caFile = AppConfig::current().caFile;
        modules = std::make_unique<engine::ModuleSet>(t.engine(), t.platform(), o);
    }

    std::unique_ptr<engine::ModuleSet> modules;  // outlives the engine: scene teardown reaches it
    testing_support::LogCapture log;
    testing_support::TestEngine t{testing_support::TestEngineOptions{RegisterSceneDriver::scenesFolder(), true}};
    RegisterSceneDriver scene{t};
};

}  // namespace

TEST_F(RegisterAgainstServer, ASuccessfulRegistrationOpensLoginAndMailsTheActivationLink) {
    const std::string email = "jan.devries@werkplaats.example";
    scene.reachSendableForm(email);
    scene.tap("RegisterButton");
    // The notice is drawn before the blocking call starts, and the form takes no second tap.
    EXPECT_EQ(RegisterSceneDriver::text("MessageLabel").text, engine::Messages::shared().text(Register::kSendingMessage));
    EXPECT_FALSE(RegisterSceneDriver::object("RegisterButton").getComponent<engine::Button>()->isInteractable());
    t.frames(2);
    EXPECT_EQ(t.engine().activeSceneName(), "Login");
    EXPECT_TRUE(ScenesManager::SM->justRegistered);
    // The sign-in form has the address just registered and a notice to read at body size.
    EXPECT_EQ(RegisterSceneDriver::field("InputEmail").text(), email);
    EXPECT_EQ(RegisterSceneDriver::text("MessageLabel").text, "Please check your email and activate your account.");
    EXPECT_EQ(RegisterSceneDriver::text("MessageLabel").fontSize, engine::Theme::current().bodySize);
    EXPECT_EQ(activationMailsFor(email), 1);
    EXPECT_FALSE(log.contains("Abcdefg1"));  // nothing typed is logged, the password least of all
}

TEST_F(RegisterAgainstServer, ARefusalKeepsTheFormAndSaysWhy) {
    struct Case {
        const char* what;
        std::string email;
        std::string city;
        std::string emailMessage;  // "" when the e-mail field is not named
        std::string formMessage;
        std::string logged;
    };
    const Case cases[] = {
        {"the address is taken", backend().seedEmail(), "Amsterdam", "The email has already been taken.", "",
         "The email has already been taken.<br>"},
        // The app's pattern finds an address inside the text; the back end wants the address alone.
        {"text around the address", "mail jan@werkplaats.example now", "Amsterdam",
         "The email must be a valid email address.", "", "The email must be a valid email address.<br>"},
        {"a fault the form has no field message for", "lang.adres@werkplaats.example", std::string(300, 'a'), "",
         engine::Messages::shared().text(Register::kRefusedMessage), "The city may not be greater than 255 characters.<br>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scene.open();
        scene.fillPanel1(c.email);
        scene.tap("RegisterButton");
        t.frames(30);
        scene.fillPanel2();
        RegisterSceneDriver::field("InputCity").setText("");
        scene.type("InputCity", c.city);
        scene.tap("AVGToggle");
        scene.tap("RegisterButton");
        t.frames(2);
        EXPECT_EQ(t.engine().activeSceneName(), "Register");
        EXPECT_FALSE(ScenesManager::SM->justRegistered);
        EXPECT_TRUE(RegisterSceneDriver::form()->isRegistered);  // still on the address panel
        EXPECT_TRUE(log.contains(c.logged));
        EXPECT_EQ(RegisterSceneDriver::text("MessageLabel").text, c.formMessage);
        // What was typed stays in the field; the back end's word about it shows under it.
        EXPECT_EQ(RegisterSceneDriver::field("InputEmail").text(), c.email);
        EXPECT_EQ(RegisterSceneDriver::fieldMessage("InputEmail"), c.emailMessage);  // without its "<br>"
        if (c.emailMessage.empty()) continue;
        EXPECT_EQ(RegisterSceneDriver::text("InputEmail/Error").color, engine::Theme::current().error);
        EXPECT_EQ(RegisterSceneDriver::field("InputCountry").text(), "Nederland");  // the rest stays for the next try
    }
    EXPECT_FALSE(log.contains("Abcdefg1"));  // nothing typed is logged, the password least of all
}

// The request engine answers "" offline without sending, which is no registration.
TEST_F(RegisterOffline, SendingWithoutAConnectionIsRefusedAndNothingIsLost) {
    scene.open();
    const std::string email = "offline.user@werkplaats.example";
    scene.reachSendableForm(email);
    scene.tap("RegisterButton");
    t.frames(2);
    EXPECT_EQ(t.engine().activeSceneName(), "Register");
    EXPECT_FALSE(ScenesManager::SM->justRegistered);
    EXPECT_EQ(RegisterSceneDriver::text("MessageLabel").text, engine::Messages::shared().text(Register::kOfflineMessage));
    EXPECT_EQ(RegisterSceneDriver::field("InputEmail").text(), email);
    EXPECT_EQ(RegisterSceneDriver::field("InputCity").text(), "Amsterdam");
    EXPECT_TRUE(log.contains("[Register] No internet connection; the registration was not sent."));
    EXPECT_EQ(activationMailsFor(email), 0);
}
