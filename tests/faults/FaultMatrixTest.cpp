// Every back-end call the app makes, driven through the real scenes on the headless platform,
// against the reference back end behind a proxy that makes that one call fail in one way (see
// FaultBackend). Each case: no crash, no wait beyond the (test-short) time-outs, the message the
// user reads, no stored file or basket line changed, and no failure passed off as success.
#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "app/account/Register.h"
#include "app/backend/UntrustedServerError.h"
#include "app/basket/BasketManager.h"
#include "app/basket/InputHandler.h"
#include "app/basket/RequestPersonalInformation.h"
#include "app/core/AppConfig.h"
#include "app/core/GlobalControl.h"
#include "app/core/SaveData.h"
#include "app/core/ScenesManager.h"
#include "app/machines/KeptBundles.h"
#include "app/machines/Machine.h"
#include "app/main/AppComponents.h"
#include "engine/assets/cache/BundleCache.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/input/InputInjector.h"
#include "engine/automation/ModuleSet.h"
#include "engine/net/NetModule.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiModule.h"
#include "tests/register/RegisterSceneDriver.h"
#include "tests/support/FaultBackend.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/ServerRecords.h"
#include "tests/support/TestEngine.h"
#include "engine/ui/Messages.h"

using engine::GameObject;
using testing_support::Fault;

namespace {

const std::filesystem::path kAssets = PARTSVIEW_SOURCE_DIR "/assets";
const std::filesystem::path kDemoBundles = PARTSVIEW_DEMO_BUNDLES;
constexpr const char* kBundlePath = "/bundles/demo/General_cratewise.glb";

// The reference back end, the proxy in front of it (the app's back end for the whole program,
// as the app reads that address once) and one real sign-in whose tokens every case stores.
class Backends : public ::testing::Environment {
public:
    static Backends& get() { return *current_; }

    void SetUp() override {
        engine::Log::setEcho(false);
        server = std::make_unique<testing_support::ServerProcess>();
        for (const char* f : {"General_cratewise.glb", "iOS_cratewise.glb"})
            std::filesystem::copy_file(kDemoBundles / f, server->bundles() / "demo" / f,
                                       std::filesystem::copy_options::overwrite_existing);
        proxy = std::make_unique<testing_support::FaultBackend>(server->origin(), server->caFile());
        AppConfig::current().backendUrl = proxy->origin();
        AppConfig::current().demoBundlesUrl = proxy->origin();
        AppConfig::current().caFile = proxy->caFile().string();

        std::tie(bearer, refresh) = signIn();
        current_ = this;
    }

    // A sign-in of the seed account straight at the back end: its access and refresh tokens.
    std::pair<std::string, std::string> signIn() const {
        auto client = server->client();
        auto reply = client->Post(
            "/login", httplib::Params{{"email", server->seedEmail()}, {"password", server->seedPassword()}});
        if (!reply || reply->status != 200) throw std::runtime_error("the seed account could not sign in");
        const std::string cookie = reply->get_header_value("Set-Cookie");
        const std::size_t from = cookie.find('=') + 1;
        return {nlohmann::json::parse(reply->body).at("access_token").get<std::string>(),
                cookie.substr(from, cookie.find(';') - from)};
    }
    void TearDown() override {
        current_ = nullptr;
        proxy.reset();
        server.reset();
    }

    std::unique_ptr<testing_support::ServerProcess> server;
    std::unique_ptr<testing_support::FaultBackend> proxy;
    std::string bearer, refresh;

private:
    static inline Backends* current_ = nullptr;
};

[[maybe_unused]] ::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new Backends);

// Every file of the data folder with its bytes (the bundle cache too, unless left out). The log
// is written by every case, and ".device-id" by the first that asks for the device's id on a
// machine without /etc/machine-id (a minimal container): neither is a stored value.
std::map<std::string, std::string> snapshot(const std::filesystem::path& folder, bool withBundleCache) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file()) continue;
        const std::string name = std::filesystem::relative(e.path(), folder).string();
        if (name == "partsview.log" || name == ".device-id" || (!withBundleCache && name.rfind("bundle-cache", 0) == 0)) continue;
        files[name] = testing_support::readFile(e.path());
    }
    return files;
}

class FaultCase;

// One back-end call and the user's way to it.
struct Call {
    const char* name;
    const char* path;                               // what the proxy makes misbehave
    bool signedIn;                                  // a stored sign-in (tokens, e-mail) before the flow starts
    std::function<void(FaultCase&)> prepare;        // up to the step that makes the call; everything passes
    std::function<void(FaultCase&)> trigger;        // the step that makes the call
    std::function<bool(FaultCase&)> settled;        // the app is done with the call, either way
    std::function<std::string(FaultCase&)> screen;  // what the user reads about it
    std::function<bool(FaultCase&)> success;        // what the screen shows when it worked
    // Expected messages: offline, a failed exchange (refused, untrusted, time-out, cut short,
    // too large), HTTP 500 and a malformed body. "" for a case that rightly ends in success.
    std::string offline, transport, status500, malformed;
    // A refused or untrusted port fails every call of the flow, so a call that follows others
    // in one step meets it at the first of them; none: as `transport`.
    std::optional<std::string> portDown = std::nullopt;
    // Too large: none, as `transport`.
    std::optional<std::string> huge = std::nullopt;
    // An untrusted certificate: none, as `portDown`.
    std::optional<std::string> untrusted = std::nullopt;
};

std::string expectedFor(const Call& c, Fault f) {
    switch (f) {
        case Fault::None:
            return "";
        case Fault::Offline:
            return c.offline;
        case Fault::Status500:
            return c.status500;
        case Fault::Malformed:
            return c.malformed;
        case Fault::Untrusted:
            if (c.untrusted) return *c.untrusted;
            return c.portDown.value_or(c.transport);
        case Fault::Refused:
            return c.portDown.value_or(c.transport);
        case Fault::Huge:
            return c.huge.value_or(c.transport);
        default:
            return c.transport;
    }
}

class FaultCase {
public:
    // offline: the device is out of reach from the start; the scenes learn it as they open.
    explicit FaultCase(Fault f)
        : fault(f),
          engine_(std::make_unique<testing_support::TestEngine>(
              testing_support::TestEngineOptions{kAssets / "scenes", f == Fault::Offline})) {
        registerAppComponents();
        engine::Resources::setRoot(kAssets);
        engine::BundleCache::setSharedFolder(engine_->dataFolder() / "bundle-cache");
        engine::ModuleSet::Options options;
        options.net = true;
        options.ui = true;
        options.caFile = AppConfig::current().caFile;
        modules_ = std::make_unique<engine::ModuleSet>(engine_->engine(), engine_->platform(), options);
        net_ = modules_->net();
    }
    ~FaultCase() {
        Backends::get().proxy->disarm();
        engine_.reset();  // before the modules: scene teardown still reaches them
    }

    testing_support::TestEngine& app() { return *engine_; }
    void frames(int n = 1) { engine_->frames(n); }
    // The time-outs cut to about a second, so that a server that never answers costs little.
    // Only from the faulty step on: a real sign-in on a busy machine may take longer.
    void shortTimeOuts() {
        engine::HttpSettings settings = net_->httpClient().settings();
        settings.connectTimeout = std::chrono::milliseconds(1000);
        settings.timeout = std::chrono::milliseconds(1000);
        settings.largeReplyTimeout = std::chrono::milliseconds(1000);
        settings.stallTimeout = std::chrono::milliseconds(1000);
        settings.downloadTimeout = std::chrono::milliseconds(5000);
        net_->httpClient().setSettings(settings);
    }
    std::string scene() const { return engine_->engine().activeSceneName(); }
    static testing_support::ServerProcess& server() { return *Backends::get().server; }

    // Frames with a short sleep each, so replies can arrive, until the condition holds or 8 s.
    bool runUntil(const std::function<bool()>& condition) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
        while (std::chrono::steady_clock::now() < end) {
            if (condition()) return true;
            frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return condition();
    }

    static GameObject* find(const std::string& path) { return GameObject::find(path); }
    static GameObject& object(const std::string& path) {
        GameObject* o = find(path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    static std::string shownText(const std::string& path) {
        GameObject* o = find(path);
        return o ? engine::UiModule::displayedText(*o).value_or("") : "(not shown)";
    }
    void tap(GameObject& o) {
        auto p = engine::UiModule::screenCenterOf(o);
        ASSERT_TRUE(p) << o.name() << " is not on screen";
        engine::InputInjector::pointerDown(*p);
        frames(1);
        engine::InputInjector::pointerUp(*p);
        frames(1);
    }
    void tap(const std::string& path) { tap(object(path)); }
    void type(const std::string& name, const std::string& text) {
        tap(name);
        engine::InputInjector::text(text);
        frames(1);
        engine::InputInjector::key(engine::Key::Enter);
        frames(1);
    }
    void openScene(Scenes s) {
        ScenesManager::SM->changeToScene(s);
        frames(2);
    }

    // The stored state every case starts from: the view settings, a machine list kept from an
    // earlier visit and, when the flow needs it, a sign-in.
    void storeStartingState(bool signedIn) {
        app().engine().loadScene("Menu");
        frames(1);
        SaveData& sd = *SaveData::SD;
        sd.save("machines.txt", "7~Kept crate~" + Backends::get().proxy->origin() + kBundlePath + "~2%");
        if (!signedIn) return;
        sd.save("email.txt", server().seedEmail());
        sd.save("bearer.txt", Backends::get().bearer);
        sd.save("token.txt", Backends::get().refresh);
    }

    // The basket lines as "machine/part xamount", in order.
    static std::vector<std::string> basket() {
        std::vector<std::string> lines;
        if (!BasketManager::BM) return lines;
        for (const auto& item : BasketManager::BM->Items)
            if (item) lines.push_back(item->machineName() + "/" + item->text() + " x" + std::to_string(item->amount()));
        return lines;
    }
    void fillBasket() {
        ASSERT_NE(BasketManager::BM, nullptr);
        MachineList::Machine machine(1, "cratewise.glb", "Cratewise", 2);
        for (const char* name : {"Lid", "Hinge", "Lid"})
            BasketManager::BM->AddToBasket(&GameObject::create(name), &machine);
    }

    std::shared_ptr<MachineList::Machine> crate() const {
        return std::make_shared<MachineList::Machine>(7, Backends::get().proxy->origin() + kBundlePath, "Crate", 2);
    }
    static std::vector<std::uint8_t> crateBytes() {
        const std::string bytes = testing_support::readFile(kDemoBundles / "General_cratewise.glb");
        return {bytes.begin(), bytes.end()};
    }

    static GameObject* firstPanel() {
        GameObject* grid = find("Grid");
        return grid && grid->childCount() > 0 ? grid->children().front().get() : nullptr;
    }
    // What a child of the first machine panel shows ("(not shown)" when hidden).
    static std::string panelLine(const char* child) {
        GameObject* panel = firstPanel();
        GameObject* o = panel ? panel->findChild(child) : nullptr;
        return o && o->activeInHierarchy() ? engine::UiModule::displayedText(*o).value_or("") : "(not shown)";
    }
    static std::string panelNames() {
        std::string names;
        if (GameObject* grid = find("Grid"))
            for (const auto& panel : grid->children())
                if (GameObject* label = panel->findChild("Text"))
                    names += engine::UiModule::displayedText(*label).value_or("") + ";";
        return names;
    }

    const Fault fault;
    testing_support::LogCapture log;

private:
    std::unique_ptr<engine::ModuleSet> modules_;
    std::unique_ptr<testing_support::TestEngine> engine_;
    engine::NetModule* net_ = nullptr;
};

std::size_t mailsInOutbox() { return testing_support::ServerRecords::priceMails(FaultCase::server()).size(); }

// The price form, prefilled from the saved addresses, with the basket behind it.
void openFilledPriceForm(FaultCase& f) {
    f.fillBasket();
    f.openScene(Scenes::basket);
    f.tap("RequestForm");
    ASSERT_TRUE(f.runUntil([&] { return f.scene() == "RequestPrice"; }));
    f.frames(2);
}
bool priceFormDone(FaultCase& f) { return f.scene() == "basket" || FaultCase::find("Notification") != nullptr; }
std::string priceFormNotice(FaultCase&) { return FaultCase::shownText("Canvas/Notification/Text"); }
bool priceFormSent(FaultCase& f) { return f.scene() == "basket" && FaultCase::basket().empty(); }

const std::string kPriceFormFailed =
    "Your request could not be sent. Check your internet connection and try again; what you typed and your basket are "
    "kept.";
const std::string kMachinesNotLoaded =
    "Your machines could not be loaded. This is the list saved on this device; sign in again or try later.";
const std::string kNotReachable = "Check your internet connection, then go back and try again.";

std::vector<Call> calls() {
    return {
        {"SignIn", "/login", false,
         [](FaultCase& f) {
             f.app().engine().loadScene("Login");
             f.frames(2);
             f.type("InputEmail", FaultCase::server().seedEmail());
             // Typed without Enter, which would already submit the form.
             f.tap("InputPassword");
             engine::InputInjector::text(FaultCase::server().seedPassword());
             f.frames(1);
         },
         [](FaultCase& f) { f.tap("LoginButton"); }, [](FaultCase&) { return true; },
         [](FaultCase&) { return FaultCase::shownText("MessageLabel"); },
         [](FaultCase& f) { return f.scene() == "Menu"; },
         "No internet connection. Please try again when you are online.",
         "Could not reach the server. Please try again.",
         "The server gave an answer that could not be read. Please try again later.",
         "The server gave an answer that could not be read. Please try again later.", std::nullopt, std::nullopt,
         engine::Messages::shared().text(UntrustedServerError::kMessage)},

        // Offline, the stored sign-in opens the menu without asking: that is no failure.
        {"Renewal", "/login/refresh", true,
         [](FaultCase& f) {
             if (f.fault != Fault::None) return;
             auto session = Backends::get().signIn();
             SaveData::SD->save("bearer.txt", session.first);
             SaveData::SD->save("token.txt", session.second);
         },
         [](FaultCase& f) {
             f.app().engine().loadScene("Login");
             f.frames(2);
         },
         [](FaultCase&) { return true; }, [](FaultCase&) { return FaultCase::shownText("MessageLabel"); },
         [](FaultCase& f) { return f.scene() == "Menu"; }, "",
         "Could not reach the server. Sign in again, or try later.",
         "The server could not renew your sign-in. Sign in again, or try later.",
         "The server could not renew your sign-in. Sign in again, or try later.", std::nullopt, std::nullopt,
         engine::Messages::shared().text(UntrustedServerError::kMessage)},

        {"Registration", "/register", false,
         [](FaultCase& f) {
             RegisterSceneDriver form(f.app());
             form.open();
             form.reachSendableForm("new-" + std::to_string(std::rand()) + "@example.com");
         },
         [](FaultCase& f) { f.tap("RegisterButton"); },
         [](FaultCase&) { return !RegisterSceneDriver::form() || !RegisterSceneDriver::form()->sending; },
         [](FaultCase&) { return FaultCase::shownText("MessageLabel"); },
         [](FaultCase& f) { return f.scene() == "Login" && ScenesManager::SM->justRegistered; },
         engine::Messages::shared().text(Register::kOfflineMessage), engine::Messages::shared().text(Register::kUnreachableMessage), engine::Messages::shared().text(Register::kRefusedMessage),
         engine::Messages::shared().text(Register::kRefusedMessage), std::nullopt, std::nullopt, engine::Messages::shared().text(UntrustedServerError::kMessage)},

        // Offline the saved list is shown under the "No internet connection" banner.
        {"MachineList", "/machine/all", true, [](FaultCase&) {},
         [](FaultCase& f) { f.app().engine().loadScene("MachineList"); },
         [](FaultCase&) { return FaultCase::find("Canvas/Loading") == nullptr; },
         [](FaultCase&) {
             if (FaultCase::find("Canvas/MachineInfoBox")) return FaultCase::shownText("Canvas/MachineInfoBox/Message");
             return FaultCase::shownText("noInternetImage/Label");
         },
         [](FaultCase& f) {
             return !FaultCase::find("Canvas/MachineInfoBox") && !FaultCase::find("noInternetImage") &&
                    f.panelNames() != "Kept crate;";
         },
         "No internet connection", kMachinesNotLoaded, kMachinesNotLoaded, kMachinesNotLoaded},

        {"BundleDownload", "/bundles/", true, [](FaultCase& f) { GlobalControl::GC->setSelectedMachine(f.crate()); },
         [](FaultCase& f) { f.openScene(Scenes::RuntimeViewer); },
         [](FaultCase&) {
             return GameObject::findWithTag("machine") ||
                    FaultCase::shownText("loadingCanvas/LoadingCard/Title") == "The machine could not be loaded";
         },
         [](FaultCase&) {
             return FaultCase::shownText("loadingCanvas/LoadingCard/Title") + " / " +
                    FaultCase::shownText("loadingCanvas/LoadingCard/Percent");
         },
         [](FaultCase&) { return GameObject::findWithTag("machine") != nullptr; },
         "The machine could not be loaded / " + kNotReachable, "The machine could not be loaded / " + kNotReachable,
         "The machine could not be loaded / The machine's model is not available. Please try again later.",
         "The machine could not be loaded / The machine's model could not be read. Please try again later.",
         std::nullopt, "The machine could not be loaded / The machine's model is too large for this device."},

        // A kept machine opens at once; the question whether it changed fails quietly, as the
        // user has the machine on screen and nothing to act on.
        {"KeptBundleCheck", "/bundles/", true,
         [](FaultCase& f) {
             auto machine = f.crate();
             ASSERT_TRUE(KeptBundles::keep(*machine, FaultCase::crateBytes(), {"\"older\"", ""}));
             GlobalControl::GC->setSelectedMachine(machine);
         },
         [](FaultCase& f) { f.openScene(Scenes::RuntimeViewer); },
         // The kept copy opens over a few frames; the question is asked once it stands.
         [](FaultCase& f) {
             if (!GameObject::findWithTag("machine")) return false;
             return !f.log.contains("[KeptBundleCheck] Asking") || f.log.contains("[KeptBundleCheck] Could not ask") ||
                    f.log.contains("[KeptBundleCheck] The c") || f.log.contains("[KeptBundleCheck] A newer");
         },
         [](FaultCase&) { return std::string(); },
         [](FaultCase&) {
             return GameObject::findWithTag("machine") != nullptr && !FaultCase::find("NewerModelBanner");
         },
         "", "", "", ""},

        {"KeepOnDevice", "/bundles/", true,
         [](FaultCase& f) {
             f.app().engine().loadScene("MachineList");
             ASSERT_TRUE(f.runUntil([&] { return FaultCase::find("Canvas/Loading") == nullptr; }));
             f.frames(2);
             ASSERT_NE(f.firstPanel(), nullptr);
         },
         [](FaultCase& f) {
             GameObject& panel = *f.firstPanel();
             f.tap(*panel.findChild("MenuButton"));
             if (GameObject* action = panel.findChild("PanelMenu"); action && action->activeInHierarchy())
                 f.tap(*action);
         },
         [](FaultCase&) { return FaultCase::panelLine("Unavailable").rfind("Keeping", 0) != 0; },
         [](FaultCase&) { return FaultCase::panelLine("Unavailable"); },
         [](FaultCase&) { return FaultCase::panelLine("AvailableOffline/Label").rfind("On this device", 0) == 0; },
         "Connect to the internet to open", "Could not download it: check the connection",
         "Could not download it: check the connection", "The machine's model could not be read", std::nullopt,
         "It is too large to keep on this device"},

        // The back end's answer counts by its status; the body is not relied on.
        {"BasketRequest", "/requestprice/", true,
         [](FaultCase& f) {
             f.fillBasket();
             f.openScene(Scenes::basket);
         },
         [](FaultCase& f) { f.tap("RequestButton"); },
         [](FaultCase&) { return FaultCase::shownText("Notification/Image/Text") != engine::Messages::shared().text(InputHandler::kSending); },
         [](FaultCase&) { return FaultCase::shownText("Notification/Image/Text"); },
         [](FaultCase&) { return FaultCase::shownText("Notification/Image/Text") == engine::Messages::shared().text(InputHandler::kSent); },
         engine::Messages::shared().text(InputHandler::kOffline), engine::Messages::shared().text(InputHandler::kFailed), engine::Messages::shared().text(InputHandler::kFailed), ""},

        {"SavedAddresses", "/requestPersonalInformation", true,
         [](FaultCase& f) {
             f.fillBasket();
             f.openScene(Scenes::basket);
         },
         [](FaultCase& f) { f.tap("RequestForm"); }, [](FaultCase& f) { return f.scene() == "RequestPrice"; },
         [](FaultCase&) { return FaultCase::shownText("Canvas/Notification/Text"); },
         [](FaultCase&) {
             return !FaultCase::find("Canvas/Notification") ||
                    !FaultCase::object("bMail").getComponent<engine::InputField>()->text().empty();
         },
         engine::Messages::shared().text(RequestPersonalInformation::kNotLoaded), engine::Messages::shared().text(RequestPersonalInformation::kNotLoaded),
         engine::Messages::shared().text(RequestPersonalInformation::kNotLoaded), engine::Messages::shared().text(RequestPersonalInformation::kNotLoaded)},

        // The mail layout is only a gate: any text lets the back end compose the mail, and it does.
        {"MailLayout", "/requestMailLayout", true, openFilledPriceForm, [](FaultCase& f) { f.tap("SubmitButton"); },
         priceFormDone, priceFormNotice, priceFormSent, kPriceFormFailed, kPriceFormFailed, "", ""},

        {"PriceMail", "/requestPriceHandler", true, openFilledPriceForm, [](FaultCase& f) { f.tap("SubmitButton"); },
         priceFormDone, priceFormNotice, priceFormSent, kPriceFormFailed, kPriceFormFailed, kPriceFormFailed, ""},

        // The mail has gone by then: only the addresses for the next visit are not saved.
        {"SaveAddresses", "/savePersonalInformation", true, openFilledPriceForm,
         [](FaultCase& f) { f.tap("SubmitButton"); }, priceFormDone, priceFormNotice, priceFormSent, kPriceFormFailed,
         "", "", "", kPriceFormFailed},
    };
}

const std::vector<Fault> kFaults = {Fault::None,      Fault::Offline,  Fault::Refused,
                                    Fault::Untrusted, Fault::TimeOut,  Fault::Status500,
                                    Fault::Malformed, Fault::CutShort, Fault::Huge};

struct MatrixParam {
    std::size_t call;
    Fault fault;
};

class FaultMatrix : public ::testing::TestWithParam<MatrixParam> {};

TEST_P(FaultMatrix, TheUserIsToldAndNothingIsLost) {
    const Call c = calls()[GetParam().call];
    const Fault fault = GetParam().fault;
    auto& proxy = *Backends::get().proxy;
    FaultCase f(fault);
    f.storeStartingState(c.signedIn);
    c.prepare(f);
    ASSERT_FALSE(HasFatalFailure());
    f.frames(1);

    const bool keptCheck = std::string(c.name) == "KeptBundleCheck";
    const auto filesBefore = snapshot(f.app().dataFolder(), !keptCheck);
    const auto basketBefore = FaultCase::basket();
    const std::size_t mailsBefore = mailsInOutbox();
    const auto keptBefore =
        engine::BundleCache::shared().entry(KeptBundles::entryName(*f.crate()), KeptBundles::kVersion);
    if (fault != Fault::Offline && fault != Fault::None) proxy.arm(c.path, fault);
    if (fault == Fault::TimeOut) f.shortTimeOuts();

    const auto start = std::chrono::steady_clock::now();
    c.trigger(f);
    const bool settled = f.runUntil([&] { return c.settled(f); });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    f.frames(3);
    const int faulted = proxy.faultedRequests();
    const std::uint64_t hugeBytes = proxy.hugeBytesSent();
    proxy.disarm();

    ASSERT_TRUE(settled) << "the app never finished with the call";
    if (fault != Fault::None) {
        EXPECT_LT(seconds, 5.0) << "waited beyond the time-outs";
    }
    // The call under test really met the fault (a refused or untrusted port sees no request).
    if (fault == Fault::TimeOut || fault == Fault::Status500 || fault == Fault::Malformed || fault == Fault::CutShort ||
        fault == Fault::Huge) {
        EXPECT_GT(faulted, 0) << "the call never reached the faulty path";
    }
    // A reply past the caps is refused as announced, not taken in.
    if (fault == Fault::Huge) {
        EXPECT_LT(hugeBytes, 64ull << 20);
    }

    const std::string expected = expectedFor(c, fault);
    if (expected.empty()) {
        EXPECT_TRUE(c.success(f)) << "the call should have ended in success; the screen says: " << c.screen(f);
        // The mail's own post is the faulty one there: a back end that answers 200 without
        // sending is beyond the app's knowledge.
        if (std::string(c.path) == "/requestMailLayout" || std::string(c.path) == "/savePersonalInformation" ||
            (std::string(c.path) == "/requestPriceHandler" && fault == Fault::None)) {
            EXPECT_EQ(mailsInOutbox(), mailsBefore + 1) << "shown as sent, but no mail went out";
        }
    } else {
        EXPECT_EQ(c.screen(f), expected);
        EXPECT_FALSE(c.success(f)) << "the failure is shown as success";
        EXPECT_EQ(snapshot(f.app().dataFolder(), !keptCheck), filesBefore) << "a stored file changed";
        EXPECT_EQ(FaultCase::basket(), basketBefore) << "basket lines were lost";
        EXPECT_EQ(mailsInOutbox(), mailsBefore);
    }
    if (keptCheck) {
        // The kept copy stays as it was whatever the question's answer.
        auto kept = engine::BundleCache::shared().entry(KeptBundles::entryName(*f.crate()), KeptBundles::kVersion);
        ASSERT_TRUE(kept && keptBefore);
        EXPECT_EQ(kept->digest, keptBefore->digest);
        EXPECT_EQ(kept->size, keptBefore->size);
    }
    if (fault == Fault::None) {
        EXPECT_EQ(faulted, 0);
    }
}

std::vector<MatrixParam> matrix() {
    std::vector<MatrixParam> all;
    for (std::size_t c = 0; c < calls().size(); ++c)
        for (Fault f : kFaults) all.push_back({c, f});
    return all;
}

// The back end refusing a request as too large for it (413, its text naming the limit): both ways
// of sending the basket say to split it and keep every line; nothing is logged as sent.
TEST(TooLargeRequest, TheBasketIsKeptAndTheUserIsToldToSplitIt) {
    for (const char* name : {"BasketRequest", "PriceMail"}) {
        SCOPED_TRACE(name);
        const auto all = calls();
        const Call c = *std::find_if(all.begin(), all.end(), [&](const Call& call) { return std::string(call.name) == name; });
        auto& proxy = *Backends::get().proxy;
        FaultCase f(Fault::TooLarge);
        f.storeStartingState(c.signedIn);
        c.prepare(f);
        ASSERT_FALSE(HasFatalFailure());
        f.frames(1);
        const auto basketBefore = FaultCase::basket();
        const std::size_t mailsBefore = mailsInOutbox();
        proxy.arm(c.path, Fault::TooLarge);
        c.trigger(f);
        const bool settled = f.runUntil([&] { return c.settled(f); });
        f.frames(3);
        const int faulted = proxy.faultedRequests();
        proxy.disarm();
        ASSERT_TRUE(settled);
        EXPECT_GT(faulted, 0);
        EXPECT_EQ(c.screen(f), engine::Messages::shared().text(InputHandler::kTooLarge));
        EXPECT_EQ(FaultCase::basket(), basketBefore);
        EXPECT_EQ(mailsInOutbox(), mailsBefore);
        EXPECT_FALSE(f.log.contains("[EmailHandler] Sent an email!"));
    }
}

INSTANTIATE_TEST_SUITE_P(EveryCall, FaultMatrix, ::testing::ValuesIn(matrix()),
                         [](const ::testing::TestParamInfo<MatrixParam>& param) {
                             return std::string(calls()[param.param.call].name) + "_" +
                                    testing_support::faultName(param.param.fault);
                         });

}  // namespace
