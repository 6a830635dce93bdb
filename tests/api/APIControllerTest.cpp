#include "app/account/Login.h"
#include "app/backend/APIController.h"

#include "app/core/AppConfig.h"
#include "app/core/GlobalControl.h"
#include "app/core/SaveData.h"
#include "app/main/AppComponents.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/net/HttpClient.h"
#include "engine/net/HttpRequest.h"
#include "engine/net/HttpResponse.h"
#include "engine/net/HttpSettings.h"
#include "engine/automation/ModuleSet.h"
#include "engine/net/NetModule.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "tests/api/ApiTestBackend.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

using Global::APICallTypes;
using Global::APIController;
using Values = APIController::Values;
using Request = ApiTestBackend::Request;

namespace {

// The app reads the back end's address once, so the stand-in is started and named before any test.
class BackendEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        engine::Log::setEcho(false);
        AppConfig::current().backendUrl = ApiTestBackend::get().baseUrl();
        AppConfig::current().caFile = ApiTestBackend::get().caFile();
    }
    void TearDown() override { ApiTestBackend::get().stop(); }
};
// The variable exists for its initializer, which registers the environment before the tests run.
// GoogleTest takes ownership of the object, so nothing here deletes it.
[[maybe_unused]] ::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new BackendEnvironment);

constexpr const char* kAccess = "access-7f3a";
constexpr const char* kRefresh = "refresh-91c2";
// The "$" and "&" must leave as %24 and %26 in a form; a bare "&" would end the password field and
// start another.
constexpr const char* kPassword = "pa$$w0rd&more";
// A number with no entry in the call table, for the tests of the lookup error.
constexpr auto kUndefined = static_cast<APICallTypes>(14);

const Values kSignIn{{"email", "user@example.com"}, {"password", kPassword}};

// Numbered pairs in a fixed order: `valuesOf(2)` gives k0=v0 and k1=v1. The names and values need
// no escaping in a form, so expected bodies can be written down plainly.
Values valuesOf(int n) {
    Values v;
    for (int i = 0; i < n; ++i) v.emplace_back("k" + std::to_string(i), "v" + std::to_string(i));
    return v;
}

// A headless engine with the app's store, state and scene manager, and the network module
// polled by the frame loop.
class APIControllerTest : public ::testing::Test {
protected:
    void boot(bool offline = false, bool trustBackend = true) {
        registerAppComponents();
        t_ = std::make_unique<testing_support::TestEngine>(testing_support::TestEngineOptions{{}, offline});
        engine::ModuleSet::Options modules;
        modules.net = true;
        if (trustBackend) modules.caFile = AppConfig::current().caFile;
        modules_ = std::make_unique<engine::ModuleSet>(t_->engine(), t_->platform(), modules);
        net_ = modules_->net();
        // The scene is called Login but holds no Login component, so no renewal starts by itself.
        // SaveData and GlobalControl are what the tests reach through `SaveData::SD` and
        // `hasInternetConnection`.
        t_->writeScene("Login", R"({"objects": [
            {"name": "SaveData", "components": [{"type": "SaveData"}]},
            {"name": "GlobalControl", "components": [{"type": "GlobalControl"}]},
            {"name": "ScenesManager", "components": [{"type": "ScenesManager"}]}]})");
        t_->engine().loadScene("Login");
        t_->frames(1);
        ApiTestBackend::get().reset();
    }

    void TearDown() override {
        // Nothing that was sent or received may reach the log: tokens, passwords, bodies.
        for (const auto& line : log.lines())
            for (const auto& secret : secrets) EXPECT_EQ(line.find(secret), std::string::npos) << "logged: " << line;
        t_.reset();
        modules_.reset();  // after the engine: scene teardown still reaches the modules
    }

    // Call it after `boot`, whose scene brings up the store. The text in "bearer.txt" goes out as
    // the Authorization header, the one in "token.txt" as the refreshToken cookie. A failed
    // assertion here leaves this helper only, not the test that called it.
    void storeTokens() {
        ASSERT_TRUE(SaveData::SD->save("bearer.txt", kAccess));
        ASSERT_TRUE(SaveData::SD->save("token.txt", kRefresh));
    }
    static std::vector<Request> sent() { return ApiTestBackend::get().requests(); }
    static std::string base() { return ApiTestBackend::get().baseUrl(); }

    // Runs frames until the condition holds (the network moves on in the frame loop's poll).
    template <class Done>
    bool framesUntil(Done done) {
        // After ten seconds a reply that never comes turns into false instead of a hang. The short
        // sleep leaves the network time between frames, so the loop does not merely spin.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            t_->frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // Declared first, so it captures from before `boot` and outlives the engine and the modules.
    testing_support::LogCapture log;
    std::vector<std::string> secrets{kAccess, kRefresh, kPassword, "reply to"};
    std::unique_ptr<testing_support::TestEngine> t_;
    // Left to themselves, members are destroyed in reverse order, which would end the modules
    // before the engine; `TearDown` therefore resets both by hand.
    std::unique_ptr<engine::ModuleSet> modules_;
    // Borrowed from `modules_`; usable from `boot` until `TearDown`.
    engine::NetModule* net_ = nullptr;
};

// A macro, because ASSERT_TRUE returns from the function it stands in: here it ends the test
// itself, while inside a helper it would end only the helper.
#define BOOT_ONLINE() \
    boot();           \
    ASSERT_TRUE(GlobalControl::hasInternetConnection()) << "the headless platform reports the network reachable unless it is made offline"

}  // namespace

// Every path of the app's call table is a route the reference back end answers: probed on a
// live partsview-server, so a path renamed on either side fails here. The table is read from
// the app, never copied. The calls below are in the table but the app never sends them, and the
// reference back end offers no route for them.
TEST_F(APIControllerTest, EveryCallPathIsARouteTheReferenceBackEndAnswers) {
    boot();
    const std::set<APICallTypes> neverSent = {APICallTypes::MinimalVersion, APICallTypes::AvailableVersion,
                                              APICallTypes::FetchAssetBundleURL, APICallTypes::FetchAssetBundle,
                                              APICallTypes::RequestMachineHandler};
    // The real server runs as its own process with its own certificate, so the probe uses a
    // separate client that trusts that one instead of the fixture's network module.
    testing_support::ServerProcess server;
    engine::HttpSettings settings;
    settings.caFile = server.caFile().string();
    engine::HttpClient client(settings);
    // Without credentials a route answers 400 or 401; only a path no route matches gives 404.
    auto answers = [&](const std::string& path) {
        const auto get = client.send(engine::HttpRequest::get(server.origin() + path));
        const auto post = client.send(engine::HttpRequest::postForm(server.origin() + path, {}));
        EXPECT_FALSE(get.transportError || post.transportError) << path;
        // A route may take only one of the two methods, so a path counts as missing only when both
        // give 404.
        return get.status != 404 || post.status != 404;
    };

    // Equal sizes here, together with the lookup of each type in the loop, show that the two
    // tables hold the same call types.
    EXPECT_EQ(APIController::URLDictionary().size(), APIController::PostCountDictionary().size());
    for (const auto& [type, url] : APIController::URLDictionary()) {
        SCOPED_TRACE(APIController::callName(type));
        // `rfind` with position 0 tests for a prefix. It is an ASSERT because the `substr` below
        // relies on the prefix being there.
        ASSERT_EQ(url.rfind(base() + "/", 0), 0u) << url << " is not the back end's base followed by a path";
        EXPECT_EQ(APIController::GetAPICallURL(type), url);
        EXPECT_EQ(APIController::PostCountDictionary().count(type), 1u);
        // The slash stays with the path: the base followed by "/login" leaves "/login".
        const std::string path = url.substr(base().size());
        // This works both ways: a call the app sends must have a route, and one listed in
        // `neverSent` must have none, so adding a route for it fails here until the list is
        // changed.
        EXPECT_EQ(answers(path), !neverSent.count(type)) << path;
    }
    EXPECT_FALSE(answers("/no-such-route")) << "the probe tells a missing route from a present one";
}

TEST_F(APIControllerTest, BlockingExchangesSendTheirMethodBodyBearerAndCookieAndReturnTheBody) {
    BOOT_ONLINE();
    storeTokens();
    auto& backend = ApiTestBackend::get();
    std::string fourteen;
    // Builds "k0=v0&k1=v1" and so on up to "k13=v13", the form body expected for `valuesOf(14)`.
    for (int i = 0; i < 14; ++i) fourteen += (i ? "&k" : "k") + std::to_string(i) + "=v" + std::to_string(i);

    struct Case {
        const char* name;
        std::function<std::string()> call;
        Request expected;  // authorization and cookie are the stored ones in every case
        int status = 200;  // the status is never examined: the body comes back whatever it is
    };
    const std::string form = "application/x-www-form-urlencoded";
    const std::string json = "application/json; charset=utf-8";
    const Case cases[] = {
        {"sign-in form", [] { return APIController::PostAndResponseAsync(APICallTypes::Login, kSignIn, "POST"); },
         {"POST", "/login", "", "", form, "email=user%40example.com&password=pa%24%24w0rd%26more"}},
        {"renewal with no values posts an empty form",
         [] { return APIController::PostAndResponseAsync(APICallTypes::AutoLogin, Values{}, "POST"); },
         {"POST", "/login/refresh", "", "", form, ""}},
        {"machine list GET", [] { return APIController::PostAndResponseAsync(APICallTypes::GetMachineInfo, Values{}, "GET"); },
         {"GET", "/machine/all", "", "", "(none)", ""}},
        {"lower-case post sends a GET",
         [] { return APIController::PostAndResponseAsync(APICallTypes::Login, kSignIn, "post"); },
         {"GET", "/login", "", "", "(none)", ""}},
        {"a value of none goes out empty",
         [] {
             return APIController::PostAndResponseAsync(APICallTypes::requestPersonalInformation,
                                                        Values{{"email", "a b"}, {"token", std::nullopt}}, "POST");
         },
         {"POST", "/requestPersonalInformation", "", "", form, "email=a+b&token="}},
        {"error status", [] { return APIController::PostAndResponseAsync(APICallTypes::Register, valuesOf(14), "POST"); },
         {"POST", "/register", "", "", form, fourteen}, 500},
        {"JSON post",
         [] { return APIController::PostAndResponseAsync(APICallTypes::requestPrice, std::string(R"({"values":[]})"), "POST"); },
         {"POST", "/requestprice/", "", "", json, R"({"values":[]})"}},
        {"JSON post of none has an empty body",
         [] { return APIController::PostAndResponseAsync(APICallTypes::requestPrice, std::optional<std::string>(), "POST"); },
         {"POST", "/requestprice/", "", "", json, ""}},
        {"JSON with another method sends a GET",
         [] { return APIController::PostAndResponseAsync(APICallTypes::RequestMailLayout, std::string("{}"), "GET"); },
         {"GET", "/requestMailLayout", "", "", "(none)", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so the single request expected below belongs to this call.
        backend.reset();
        // The text names its case, so a reply from another case would not match, and its start is
        // among the secrets, so logging it fails the test.
        const std::string replyBody = std::string("reply to ") + c.name;
        backend.setReply(c.expected.path, {c.status, replyBody, {}});
        EXPECT_EQ(c.call(), replyBody);
        auto requests = sent();
        // An ASSERT, since the next line reads the first element.
        ASSERT_EQ(requests.size(), 1u);
        const Request& r = requests[0];
        EXPECT_EQ(r.method, c.expected.method);
        EXPECT_EQ(r.path, c.expected.path);
        EXPECT_EQ(r.authorization, std::string("Bearer ") + kAccess);
        EXPECT_EQ(r.cookie, std::string("refreshToken=") + kRefresh);
        EXPECT_EQ(r.contentType, c.expected.contentType);
        EXPECT_EQ(r.body, c.expected.body);
    }
    // The blocking exchanges waited for their replies: nothing is left for the frame loop.
    EXPECT_EQ(net_->httpClient().activeCount(), 0u);
}

TEST_F(APIControllerTest, WithoutStoredTokensTheBearerSchemeGoesAloneAndNoCookie) {
    BOOT_ONLINE();
    EXPECT_EQ(APIController::PostAndResponseAsync(APICallTypes::GetMachineInfo, Values{}, "GET"), "reply to GET /machine/all");
    auto requests = sent();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].authorization, "Bearer");
    // Here the cookie header is left out altogether, whereas `PostValues` in the same state sends
    // "refreshToken=" with nothing after it.
    EXPECT_EQ(requests[0].cookie, "(none)");
}

TEST_F(APIControllerTest, SignInAndRenewalStoreTheRefreshCookieValueWithoutItsAttributes) {
    BOOT_ONLINE();
    struct Case {
        const char* name;
        APICallTypes type;
        std::vector<std::string> setCookies;
        std::optional<std::string> stored;  // "token.txt" afterwards
    };
    // The stored value runs from the first "=" to the first ";": "refreshToken=tok-a1; Path=/;
    // HttpOnly; Secure" leaves "tok-a1". Where the reply must not change the store, the expected
    // value is the token put there beforehand.
    const Case cases[] = {
        {"sign-in", APICallTypes::Login, {"refreshToken=tok-a1; Path=/; HttpOnly; Secure"}, "tok-a1"},
        // A value may hold "=" (base64): it is kept whole.
        {"value with '='", APICallTypes::Login, {"refreshToken=dG9rZW4=.c2ln==; Path=/; HttpOnly"}, "dG9rZW4=.c2ln=="},
        // Another cookie before it is not taken for the refresh token.
        {"renewal, other cookie first", APICallTypes::AutoLogin, {"session=sess-x; Path=/", "refreshToken=tok-b2; Secure"}, "tok-b2"},
        // Quotes are part of the value as the server set it: they go back as they came.
        {"quoted value", APICallTypes::AutoLogin, {"refreshToken=\"tok-q4\"; Path=/"}, "\"tok-q4\""},
        {"no cookie leaves the token", APICallTypes::Login, {}, kRefresh},
        {"only another cookie leaves the token", APICallTypes::AutoLogin, {"session=sess-y"}, kRefresh},
        {"other calls never store", APICallTypes::GetMachineInfo, {"refreshToken=tok-c3"}, kRefresh},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stored anew for each case; otherwise a case that expects no change would find the token
        // left by the case before it.
        storeTokens();
        std::string path = APIController::GetAPICallURL(c.type).substr(base().size());
        ApiTestBackend::get().setReply(path, {200, "{\"access_token\":\"new-access\"}", c.setCookies});
        // The number of values has to fit the call, or nothing is sent: sign-in takes two, the
        // renewal none.
        Values values = c.type == APICallTypes::Login ? kSignIn : Values{};
        EXPECT_EQ(APIController::PostAndResponseAsync(c.type, values, c.type == APICallTypes::GetMachineInfo ? "GET" : "POST"),
                  "{\"access_token\":\"new-access\"}");
        EXPECT_EQ(SaveData::SD->read("token.txt", false), c.stored);
    }
    // Adding them after the loop is early enough, because `TearDown` searches the lines captured
    // so far. "dG9rZW4" is just the start of its token, so a shortened form in the log is found as
    // well.
    for (const char* s : {"tok-a1", "dG9rZW4", "tok-b2", "tok-q4", "tok-c3", "sess-x", "new-access"}) secrets.emplace_back(s);
}

TEST_F(APIControllerTest, ReplyBodiesAreDecodedByTheCharsetTheyNameWithoutAByteOrderMark) {
    BOOT_ONLINE();
    // `body` holds the bytes as the server sends them, `text` what the app must get, which is
    // UTF-8 in each case. The ISO-8859-1 byte FC is code point U+00FC and becomes C3 BC; the
    // windows-1252 byte 80 is the euro sign U+20AC and becomes E2 82 AC.
    struct Case {
        const char* name;
        std::string body;
        std::string contentType;
        std::string text;
    };
    // Some literals are split because a hex escape takes in every hex digit that follows: "\xBF1"
    // would be read as one escape, not as a byte and a "1". The UTF-16 body is given its length,
    // 4, because its last byte is zero and would otherwise be lost: FF FE is the mark, 31 00 the
    // digit.
    const Case cases[] = {
        {"UTF-8 named", "Kr\xC3\xBCmel", "text/plain; charset=utf-8", "Kr\xC3\xBCmel"},
        {"no charset: UTF-8", "Kr\xC3\xBCmel", "application/json", "Kr\xC3\xBCmel"},
        {"a registration's byte-order mark", "\xEF\xBB\xBF" "1", "text/html; charset=UTF-8", "1"},
        {"ISO-8859-1, quoted and in capitals", "{\"name\":\"Gr\xFCnd\xE9\"}", "application/json; Charset=\"ISO-8859-1\"",
         "{\"name\":\"Gr\xC3\xBCnd\xC3\xA9\"}"},
        {"windows-1252 euro sign", "\x80 12", "text/plain;charset=windows-1252", "\xE2\x82\xAC 12"},
        {"UTF-16 with its mark", std::string("\xFF\xFE" "1\0", 4), "text/plain; charset=utf-16", "1"},
        {"an unknown charset reads as UTF-8", "ok", "text/plain; charset=x-no-such-set", "ok"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ApiTestBackend::Reply reply{200, c.body, {}};
        reply.contentType = c.contentType;
        ApiTestBackend::get().setReply("/register", reply);
        // Fourteen values are what this call takes; with another count nothing would be sent and
        // the result would be empty whatever the charset.
        EXPECT_EQ(APIController::PostAndResponseAsync(APICallTypes::Register, valuesOf(14), "POST"), c.text);
    }
    EXPECT_TRUE(log.contains("[CharsetDecoder] Unknown character set \"x-no-such-set\"; the reply is read as UTF-8."));
}

TEST_F(APIControllerTest, AWrongNumberOfFormValuesSendsNothing) {
    BOOT_ONLINE();
    storeTokens();
    struct Case {
        APICallTypes type;
        int count;
    };
    // Each count misses what its call takes, from below or above: sign-in takes 2, the renewal 0,
    // the registration 14.
    const Case cases[] = {{APICallTypes::Login, 1}, {APICallTypes::Login, 3}, {APICallTypes::AutoLogin, 1},
                          {APICallTypes::Register, 13}, {APICallTypes::savePersonalInformation, 0}};
    // Counted after the boot, so only lines written by the calls themselves can change it.
    std::size_t linesBefore = log.lines().size();
    for (const auto& c : cases) {
        SCOPED_TRACE(APIController::callName(c.type) + " with " + std::to_string(c.count));
        // A wrong count shows up as an empty result, not as an exception.
        EXPECT_EQ(APIController::PostAndResponseAsync(c.type, valuesOf(c.count), "POST"), "");
    }
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(log.lines().size(), linesBefore);  // nothing logged either
    // The JSON post does not count values.
    EXPECT_EQ(APIController::PostAndResponseAsync(APICallTypes::requestPrice, std::string("{}"), "POST"),
              "reply to POST /requestprice/");
}

TEST_F(APIControllerTest, OfflineNothingIsSent) {
    boot(/*offline=*/true);
    storeTokens();
    ASSERT_FALSE(GlobalControl::hasInternetConnection());
    EXPECT_EQ(APIController::PostAndResponseAsync(APICallTypes::Login, kSignIn, "POST"), "");
    EXPECT_EQ(APIController::PostAndResponseAsync(APICallTypes::GetMachineInfo, Values{}, "GET"), "");
    EXPECT_EQ(APIController::PostAndResponseAsync(APICallTypes::requestPrice, std::string("{}"), "POST"), "");
    // The background posts report that nothing was started by handing back a transfer that is not
    // valid.
    EXPECT_FALSE(APIController::PostValues(APICallTypes::requestPriceHandler, valuesOf(14)).valid());
    EXPECT_FALSE(APIController::StartJsonPost(APICallTypes::requestPrice, "{}").valid());
    EXPECT_EQ(net_->httpClient().activeCount(), 0u);
    // A few frames give anything that was queued for later the chance to go out before the check
    // that nothing did.
    t_->frames(5);
    EXPECT_TRUE(sent().empty());
    // The bracket is left open so that the text matches a line from any of the class's methods,
    // such as "[APIController:PostValues]".
    EXPECT_FALSE(log.contains("[APIController"));
    EXPECT_FALSE(log.contains("[HttpClient]"));
}

TEST_F(APIControllerTest, AnUndefinedCallTypeRaisesTheFixedError) {
    boot();
    const std::string message = "This API type is not defined or supported.";
    // One value beyond the table and one below zero.
    for (auto type : {kUndefined, static_cast<APICallTypes>(-1)}) {
        try {
            APIController::GetAPICallURL(type);
            // Reached only when the call did not throw. The try block is used instead of
            // EXPECT_THROW so that the message can be compared as well.
            ADD_FAILURE() << "no error";
        } catch (const std::out_of_range& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
    // Without a stored token the error comes from the send and is logged first, for both forms.
    EXPECT_THROW(APIController::PostAndResponseAsync(kUndefined, Values{}, "POST"), std::out_of_range);
    EXPECT_THROW(APIController::PostAndResponseAsync(kUndefined, std::string("{}"), "POST"), std::out_of_range);
    // One line from the form call and one from the JSON call.
    EXPECT_EQ(log.count(message), 2u);
    // With a stored token it comes from the cookie's address, before anything else: not logged.
    storeTokens();
    EXPECT_THROW(APIController::PostAndResponseAsync(kUndefined, Values{}, "POST"), std::out_of_range);
    // Still two: the call just made added none.
    EXPECT_EQ(log.count(message), 2u);
    // The fire-and-forget post never throws at its caller; the error reaches the log.
    EXPECT_NO_THROW(APIController::PostValues(kUndefined, valuesOf(1)));
    EXPECT_TRUE(log.contains("[APIController:PostValues] Unhandled error: " + message));
    EXPECT_TRUE(sent().empty());
}

TEST_F(APIControllerTest, PostValuesCarriesTheCookieAloneAndFinishesOnTheMainThreadInALaterFrame) {
    BOOT_ONLINE();
    storeTokens();
    ApiTestBackend::get().setReply("/requestPriceHandler", {200, "mail queued for the desk", {}});
    // Makes `TearDown` fail if the reply's text is logged.
    secrets.emplace_back("mail queued");

    struct Seen {
        std::string line;
        std::uint64_t frame;
        std::thread::id thread;
    };
    // Guards `seen`, since a sink may be called from whichever thread logs.
    std::mutex mutex;
    std::vector<Seen> seen;
    // Frame number and thread are taken at the moment the line is written, which is what shows
    // when and where the post finished.
    int sink = engine::Log::addSink([&](std::string_view l) {
        std::lock_guard lock(mutex);
        seen.push_back({std::string(l), engine::Time::frameCount(), std::this_thread::get_id()});
    });
    // Gives the first line from `PostValues` as a copy, which stays usable after the lock is
    // released. It is empty as long as the post has not reported.
    auto outcome = [&]() -> std::optional<Seen> {
        std::lock_guard lock(mutex);
        for (const auto& s : seen)
            if (s.line.rfind("[APIController:PostValues]", 0) == 0) return s;
        return std::nullopt;
    };

    // Read before the call, so that a strictly greater number below means a later frame.
    const std::uint64_t calledIn = engine::Time::frameCount();
    APIController::PostValues(APICallTypes::requestPriceHandler, valuesOf(14));
    EXPECT_FALSE(outcome());  // returned before the reply
    EXPECT_EQ(net_->httpClient().activeCount(), 1u);
    ASSERT_TRUE(framesUntil([&] { return outcome().has_value(); }));
    // The sink refers to `seen` and `mutex`, locals of this test, so it has to go before they do.
    engine::Log::removeSink(sink);

    Seen done = *outcome();
    EXPECT_GT(done.frame, calledIn);
    // The frames ran on this thread, so the completion did too and not on a network thread.
    EXPECT_EQ(done.thread, std::this_thread::get_id());
    // Status and size are logged, not the text: "mail queued for the desk" is 24 bytes long.
    EXPECT_EQ(done.line, "[APIController:PostValues] requestPriceHandler answered 200 (24 bytes).");
    auto requests = sent();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/requestPriceHandler");
    EXPECT_EQ(requests[0].cookie, std::string("refreshToken=") + kRefresh);
    EXPECT_EQ(requests[0].authorization, "(none)");
    EXPECT_EQ(requests[0].contentType, "application/x-www-form-urlencoded");
    // The first eleven characters cover two pairs, enough to show that the values go out in the
    // order given.
    EXPECT_EQ(requests[0].body.substr(0, 11), "k0=v0&k1=v1");
}

TEST_F(APIControllerTest, PostValuesSendsNothingWithoutValuesAndLogsOnlyTheStatusOfAFailure) {
    BOOT_ONLINE();
    APIController::PostValues(APICallTypes::requestPriceHandler, Values{});
    // No frame has run since the call, so zero means that no transfer was started, not that one
    // has already ended.
    EXPECT_EQ(net_->httpClient().activeCount(), 0u);

    // No stored token: the cookie still goes out, empty. An error status is logged by its code.
    ApiTestBackend::get().setReply("/requestPriceHandler", {404, "no such handler here", {}});
    secrets.emplace_back("no such handler");
    APIController::PostValues(APICallTypes::requestPriceHandler, valuesOf(14));
    // Once the answer is logged the request has surely arrived, so the recorded requests can be
    // read below.
    ASSERT_TRUE(framesUntil([&] { return log.contains("[APIController:PostValues] requestPriceHandler answered 404"); }));
    auto requests = sent();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].cookie, "refreshToken=");
}

TEST_F(APIControllerTest, BackgroundPostsHandBackATransferThatEndsWithTheReply) {
    BOOT_ONLINE();
    storeTokens();
    // One success other than 200 and one failure, to tell `done` from `ok`: the transfer answered
    // 500 is done but not ok.
    ApiTestBackend::get().setReply("/requestprice/", {201, "{\"stored\": 1}", {}});
    ApiTestBackend::get().setReply("/requestPriceHandler", {500, "handler down", {}});
    engine::HttpTransfer basket = APIController::StartJsonPost(APICallTypes::requestPrice, R"({"values": []})");
    engine::HttpTransfer mail = APIController::PostValues(APICallTypes::requestPriceHandler, valuesOf(14));
    ASSERT_TRUE(basket.valid());
    ASSERT_TRUE(mail.valid());
    // The transfer advances in the frame loop, and no frame has run yet.
    EXPECT_FALSE(basket.done());
    // Waits for both, as the two replies may come in either order.
    ASSERT_TRUE(framesUntil([&] { return basket.done() && mail.done(); }));
    EXPECT_TRUE(basket.response().ok());
    EXPECT_FALSE(mail.response().ok());
    EXPECT_EQ(mail.response().status, 500);
    // The body {"stored": 1} has 13 bytes.
    EXPECT_TRUE(log.contains("[APIController:StartJsonPost] requestPrice answered 201 (13 bytes)."));

    // The JSON post carries both credentials, like the blocking exchanges.
    auto requests = sent();
    ASSERT_EQ(requests.size(), 2u);
    // Two posts under way at once may arrive in either order, so the JSON one is picked by its
    // path.
    const auto& json = requests[0].path == "/requestprice/" ? requests[0] : requests[1];
    EXPECT_EQ(json.method, "POST");
    EXPECT_EQ(json.authorization, std::string("Bearer ") + kAccess);
    EXPECT_EQ(json.cookie, std::string("refreshToken=") + kRefresh);
    EXPECT_EQ(json.contentType, "application/json; charset=utf-8");
    EXPECT_EQ(json.body, R"({"values": []})");
    // Unlike `PostValues`, which logs an undefined type, this call throws at its caller.
    EXPECT_THROW(APIController::StartJsonPost(static_cast<APICallTypes>(99), "{}"), std::out_of_range);
}

TEST_F(APIControllerTest, AnUntrustedServerFailsTheExchangeBeforeAnythingIsSent) {
    boot(/*offline=*/false, /*trustBackend=*/false);
    // Written out because BOOT_ONLINE boots with the certificate trusted. The network must count
    // as reachable, or the calls would stop before trying to connect.
    ASSERT_TRUE(GlobalControl::hasInternetConnection()) << "the headless platform reports the network reachable unless it is made offline";
    storeTokens();
    std::string error;
    try {
        APIController::PostAndResponseAsync(APICallTypes::Login, kSignIn, "POST");
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        // The wording is left to the client, so the text is kept and looked up in the log instead
        // of being compared with a fixed one.
        error = e.what();
    }
    ASSERT_FALSE(error.empty());
    EXPECT_EQ(log.count(error), 2u);  // the client's line, and the message alone
    const auto lines = log.lines();
    // Looks for a line equal to the message; the count above also takes lines that merely contain
    // it.
    EXPECT_TRUE(std::find(lines.begin(), lines.end(), error) != lines.end());
    // A failed sign-in leaves the stored refresh token as it was.
    EXPECT_EQ(SaveData::SD->read("token.txt", false), kRefresh);

    APIController::PostValues(APICallTypes::requestPriceHandler, valuesOf(14));
    // The background post meets the same failure but reports it in the log, during a later frame.
    ASSERT_TRUE(framesUntil([&] { return log.contains("[APIController:PostValues] Unhandled error: "); }));
    EXPECT_TRUE(sent().empty());  // the TLS handshake failed: no request reached the handler
}

TEST(APIControllerStripHTML, TakesTheFirstOneLineBody) {
    struct Case {
        const char* html;
        const char* text;
    };
    // The match ends at the nearest closing tag: two bodies in a row give "a", not everything up
    // to the last tag. A body broken over lines yields the same empty text as none at all.
    const Case cases[] = {
        {"<html><body>Price sent</body></html>", "Price sent"},
        {"<body>a</body><body>b</body>", "a"},
        {"<body>two\nlines</body>", ""},
        {"<body></body>", ""},
        {"no markup", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(APIController::StripHTML(c.html), c.text) << c.html;
}

TEST(NetModuleAccess, OneModuleAtATimeAndItsClientOnlyWhileItLives) {
    // Holds because the fixture's `TearDown` ends the modules of a test that ran earlier in this
    // process.
    EXPECT_FALSE(engine::NetModule::exists());
    EXPECT_THROW(engine::NetModule::client(), std::logic_error);
    {
        engine::NetModule module(AppConfig::current().caFile);
        EXPECT_EQ(&engine::NetModule::client(), &module.httpClient());
        EXPECT_EQ(module.httpClient().settings().caFile, AppConfig::current().caFile);
        // The refused second module must not disturb the first, which the next line checks by
        // asking for the client again.
        EXPECT_THROW(engine::NetModule second, std::logic_error);
        EXPECT_EQ(&engine::NetModule::client(), &module.httpClient());
    }
    EXPECT_FALSE(engine::NetModule::exists());
}

// The login scene's handling of a reply that carries an empty access token: no sign-in, whether
// it answers the form or the renewal at start.
TEST_F(APIControllerTest, AnEmptyAccessTokenIsNoSignInForTheFormOrTheRenewal) {
    BOOT_ONLINE();
    // Replaces the scene written by `boot` with one that has the Login component, the two fields
    // it reads and the label it writes to. It takes effect at the next `loadScene`.
    t_->writeScene("Login", R"({"objects": [
        {"name": "SaveData", "components": [{"type": "SaveData"}]},
        {"name": "GlobalControl", "components": [{"type": "GlobalControl"}]},
        {"name": "ScenesManager", "components": [{"type": "ScenesManager"}]},
        {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
        {"name": "Login", "components": [{"type": "Login"}]},
        {"name": "MessageLabel", "components": [{"type": "Text"}]},
        {"name": "InputEmail", "components": [{"type": "InputField"}]},
        {"name": "InputPassword", "components": [{"type": "InputField"}]}]})");
    // Loads the scene afresh, fills in the form and submits it, with `token` as the access token
    // of the reply. The token is pasted into the JSON as it is, so it must hold no quotes or
    // backslashes.
    auto submit = [&](const std::string& token) {
        ApiTestBackend::get().setReply("/login", {200, R"({"email":"user@example.com","access_token":")" + token + "\"}", {}});
        // Without a refresh token the scene has nothing to renew at its start, so the outcome
        // comes from the form alone.
        ASSERT_TRUE(SaveData::SD->delete_("token.txt"));
        t_->engine().loadScene("Login");
        t_->frames(1);
        engine::GameObject::find("InputEmail")->getComponent<engine::InputField>()->setText("user@example.com");
        engine::GameObject::find("InputPassword")->getComponent<engine::InputField>()->setText(kPassword);
        // Drops the lines from loading the scene, so that a scene change found afterwards comes
        // from the submit.
        log.clear();
        engine::GameObject::find("Login")->getComponent<Login>()->submitLoginForm();
    };
    // The empty token goes first, while "bearer.txt" does not exist yet: its absence afterwards
    // shows that nothing was written.
    submit("");
    EXPECT_FALSE(log.contains("Changing to scene: Menu"));
    EXPECT_EQ(SaveData::SD->read("bearer.txt", false), std::nullopt);
    EXPECT_EQ(engine::GameObject::find("MessageLabel")->getComponent<engine::Text>()->text,
              "Signing in did not work. Please try again later.");
    // The same steps with a real token do sign in, so the refusal above is due to the empty token
    // and not to the scene or the form.
    submit("t-new");
    EXPECT_TRUE(log.contains("Changing to scene: Menu"));
    EXPECT_EQ(SaveData::SD->read("bearer.txt", false), "t-new");

    // The renewal at start, judged the same way.
    storeTokens();
    // The refresh token stored just above is what makes the scene try a renewal when it loads.
    ApiTestBackend::get().setReply("/login/refresh", {200, R"({"access_token":""})", {}});
    // The successful sign-in above logged a change to Menu, which must not be taken for one caused
    // by the renewal.
    log.clear();
    t_->engine().loadScene("Login");
    t_->frames(1);
    EXPECT_FALSE(log.contains("Changing to scene: Menu"));
    EXPECT_TRUE(log.contains("[Login:ProcessAutoLogin] The renewal was not accepted; showing the sign-in form."));
    // `storeTokens` had replaced "t-new" with this value, so finding it here shows that the empty
    // token did not overwrite the stored one.
    EXPECT_EQ(SaveData::SD->read("bearer.txt", false), kAccess);
    secrets.emplace_back("t-new");
}
