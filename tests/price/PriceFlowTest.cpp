// Both ways of asking for a price, through the real scenes against the reference back end:
// success, refusal, no network, a second press, the demo, and a sign-in after the demo.
#include <nlohmann/json.hpp>

#include "app/basket/Basket.h"
#include "app/basket/InputHandler.h"
#include "app/basket/RequestPrice.h"
#include "app/core/SaveData.h"
#include "engine/ui/Button.h"
#include "tests/price/PriceSceneDriver.h"
#include "engine/ui/Messages.h"

namespace {

// The app reads the back end's address once, so the server runs and is named before any test.
[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new testing_support::AppBackendEnvironment);

constexpr int kThreeSeconds = 180;  // frames at the test clock's 60 a second

std::string notification() { return PriceTest::text("Notification/Image/Text"); }

class PriceOfflineTest : public PriceTest {
protected:
    PriceOfflineTest() : PriceTest(true) {}
};

TEST_F(PriceTest, BasketRequestIsSentOnceAcceptedThenTheBasketEmptiesAndTheMenuReturns) {
    signIn();
    addToBasket("Cratewise", {"Lid", "Hinge", "Lid"});
    openScene(Scenes::basket);
    EXPECT_TRUE(shown("RequestForm"));
    const int before = storedBasketRequests();

    tap("RequestButton");
    // Pressed again while the first is under way: the button is disabled, and the operation
    // itself (bound to the button) sends nothing more either.
    tap("RequestButton");
    object("InputHandler").getComponent<InputHandler>()->Call_RequestPrice();
    EXPECT_NE(notification(), engine::Messages::shared().text(InputHandler::kSent));
    EXPECT_TRUE(shown("BasketListItem (1)"));
    ASSERT_TRUE(runUntil([] { return notification() == engine::Messages::shared().text(InputHandler::kSent); })) << notification();
    EXPECT_EQ(basketLines(), 0u);
    // The list on screen says what the basket holds while the notification shows.
    frames(1);
    EXPECT_FALSE(shown("BasketListItem"));
    EXPECT_FALSE(shown("BasketListItem (1)"));
    EXPECT_TRUE(shown("NoItems"));
    tap("RequestButton");  // and after it was accepted: the basket is empty, nothing happens
    EXPECT_EQ(storedBasketRequests(), before + 1);

    auto body = nlohmann::json::parse(lastBasketRequest());
    ASSERT_EQ(body["values"].size(), 2u);
    std::map<std::string, int> amounts;
    for (const auto& line : body["values"]) amounts[line["text"]] = line["amount"];
    EXPECT_EQ(amounts, (std::map<std::string, int>{{"Hinge", 1}, {"Lid", 2}}));
    EXPECT_EQ(body["values"][0]["item"]["name"], body["values"][0]["text"]);

    frames(kThreeSeconds - 20);
    EXPECT_EQ(scene(), "basket");
    EXPECT_TRUE(runUntil([&] { return scene() == "Menu"; }, 40));
    EXPECT_TRUE(log.contains("[InputHandler:Basket] Called GoPrevScene"));
}

TEST_F(PriceTest, RefusedBasketRequestKeepsTheBasketAndCanBeSentAgain) {
    signIn();
    addToBasket("Cratewise", {"Lid"});
    openScene(Scenes::basket);
    const std::string bearer = SaveData::SD->read("bearer.txt", false).value_or("");
    SaveData::SD->save("bearer.txt", "not-a-valid-token");
    const int before = storedBasketRequests();
    tap("RequestButton");
    ASSERT_TRUE(runUntil([] { return notification() == engine::Messages::shared().text(InputHandler::kFailed); })) << notification();
    frames(kThreeSeconds + 20);
    EXPECT_EQ(scene(), "basket");
    EXPECT_EQ(basketLines(), 1u);
    EXPECT_EQ(storedBasketRequests(), before);

    SaveData::SD->save("bearer.txt", bearer);
    tap("RequestButton");
    ASSERT_TRUE(runUntil([] { return notification() == engine::Messages::shared().text(InputHandler::kSent); })) << notification();
    EXPECT_EQ(storedBasketRequests(), before + 1);
}

TEST_F(PriceOfflineTest, OfflineBasketRequestSaysSoAndKeepsEveryLine) {
    app().engine().loadScene("basket");
    frames(2);
    addToBasket("Cratewise", {"Lid", "Hinge"});
    frames(1);
    tap("RequestButton");
    EXPECT_EQ(notification(), engine::Messages::shared().text(InputHandler::kOffline));
    frames(kThreeSeconds + 20);
    EXPECT_EQ(basketLines(), 2u);
    EXPECT_EQ(scene(), "basket");
}

TEST_F(PriceTest, InTheDemoTheNoticeShowsAndNothingIsSentUntilARealSignIn) {
    app().engine().loadScene("Login");
    frames(2);
    tap("DemoButton");
    ASSERT_TRUE(runUntil([&] { return scene() == "RuntimeViewer"; }, 10));
    ASSERT_TRUE(GlobalControl::GC->DEMO);
    addToBasket("Cratewise", {"Lid"});
    openScene(Scenes::basket);
    EXPECT_FALSE(shown("DemoCanvas"));
    const int before = storedBasketRequests();
    tap("RequestButton");
    EXPECT_TRUE(shown("DemoCanvas"));
    tap("DemoClose");
    EXPECT_FALSE(shown("DemoCanvas"));
    tap("RequestForm");  // nor through the form
    EXPECT_TRUE(shown("DemoCanvas"));
    EXPECT_EQ(scene(), "basket");
    tap("DemoClose");
    frames(30);
    EXPECT_EQ(storedBasketRequests(), before);
    EXPECT_EQ(basketLines(), 1u);

    // Signing in later in the same run ends the demo: the basket can now be sent.
    openScene(Scenes::Login);
    type("InputEmail", backend().seedEmail());
    type("InputPassword", backend().seedPassword());
    tap("LoginButton");
    ASSERT_TRUE(runUntil([&] { return scene() == "Menu"; }));
    EXPECT_FALSE(GlobalControl::GC->DEMO);
    openScene(Scenes::basket);
    tap("RequestButton");
    ASSERT_TRUE(runUntil([] { return notification() == engine::Messages::shared().text(InputHandler::kSent); })) << notification();
    EXPECT_EQ(storedBasketRequests(), before + 1);
}

TEST_F(PriceTest, RequestFormButtonShowsOnlyWithLinesAndOpensThePrefilledForm) {
    signIn();
    openScene(Scenes::basket);
    EXPECT_FALSE(shown("RequestForm"));
    addToBasket("Cratewise", {"Lid"});
    frames(1);
    ASSERT_TRUE(shown("RequestForm"));
    tap("RequestForm");
    ASSERT_TRUE(runUntil([&] { return scene() == "RequestPrice"; }, 5));
    frames(1);
    EXPECT_EQ(field("bMail").text(), backend().seedEmail());
    EXPECT_FALSE(field("bAddress").text().empty());
    EXPECT_FALSE(field("dMail").text().empty());
    tap("BackButton");
    EXPECT_TRUE(runUntil([&] { return scene() == "Menu"; }, 5));
}

// Signed in, two parts (one twice) in the basket, the request form open and filled in.
class RequestFormFlow : public PriceTest {
protected:
    void SetUp() override {
        signIn();
        addToBasket("Cratewise", {"Lid", "Hinge", "Lid"});
        openScene(Scenes::basket);
        openScene(Scenes::RequestPrice);
        frames(1);
        ASSERT_FALSE(field("bAddress").text().empty()) << "the seeded addresses did not fill the form";
        form = object("RequestPrice").getComponent<RequestPrice>();
        mailsBefore = priceMails().size();
    }
    bool submitEnabled() { return object("SubmitButton").getComponent<engine::Button>()->interactable; }

    RequestPrice* form = nullptr;
    std::size_t mailsBefore = 0;
};

TEST_F(RequestFormFlow, SentMailHoldsBothRowsThenTheBasketIsEmptyAndTheMenuFollows) {
    field("dCity").setText("Den Haag");
    tap("SubmitButton");
    tap("SubmitButton");  // a second press while the mail is on its way sends nothing more
    ASSERT_TRUE(runUntil([&] { return scene() == "basket"; })) << "the form did not hand over to the basket";
    frames(1);
    EXPECT_EQ(basketLines(), 0u);
    EXPECT_EQ(notification(), engine::Messages::shared().text(Basket::Basket::kFormSent));
    ASSERT_EQ(priceMails().size(), mailsBefore + 1);
    const std::string mail = testing_support::readFile(priceMails().back());
    EXPECT_NE(mail.find("<tr><td>Cratewise</td><td>Lid</td><td align='right'> 2</td></tr>"), std::string::npos) << mail;
    EXPECT_NE(mail.find("<tr><td>Cratewise</td><td>Hinge</td><td align='right'> 1</td></tr>"), std::string::npos) << mail;
    EXPECT_NE(mail.find("Den Haag"), std::string::npos);
    frames(kThreeSeconds - 20);
    EXPECT_EQ(scene(), "basket");
    EXPECT_TRUE(runUntil([&] { return scene() == "Menu"; }, 40));

    // The addresses as sent were saved: the next visit shows them.
    openScene(Scenes::RequestPrice);
    frames(1);
    EXPECT_EQ(field("dCity").text(), "Den Haag");
}

TEST_F(RequestFormFlow, EnterMovesToTheFieldBelowAndPressingAFieldKeepsTheFocusThere) {
    const std::string city = field("bCity").text(), country = field("bCountry").text();
    tap("bCity");
    engine::InputInjector::text("1");
    frames(1);
    engine::InputInjector::key(engine::Key::Enter);  // the keyboard's Next
    frames(1);
    engine::InputInjector::text("2");
    frames(1);
    EXPECT_EQ(field("bCity").text(), city + "1");
    EXPECT_EQ(field("bCountry").text(), country + "2");
    EXPECT_TRUE(field("bCountry").isFocused());
    // Pressing the field above while this one edits: the pressed one edits, nothing moves on.
    tap("bCity");
    engine::InputInjector::text("3");
    frames(1);
    EXPECT_TRUE(field("bCity").isFocused());
    EXPECT_EQ(field("bCity").text(), city + "13");
    EXPECT_EQ(field("bCountry").text(), country + "2");
}

TEST_F(RequestFormFlow, RefusedMailKeepsTheFormTheBasketAndTheScene) {
    // The handler checks the refresh token; the layout only the access token.
    SaveData::SD->save("token.txt", "a-used-refresh-token");
    tap("SubmitButton");
    EXPECT_TRUE(form->sending());
    EXPECT_TRUE(shown("SendingSign"));
    EXPECT_FALSE(submitEnabled());
    ASSERT_TRUE(runUntil([&] { return !form->sending(); }));
    frames(5);
    EXPECT_TRUE(shown("Notification"));
    EXPECT_FALSE(shown("SendingSign"));
    EXPECT_TRUE(submitEnabled());
    EXPECT_EQ(scene(), "RequestPrice");
    EXPECT_EQ(basketLines(), 2u);
    EXPECT_FALSE(field("bAddress").text().empty());
    EXPECT_EQ(priceMails().size(), mailsBefore);
}

TEST_F(RequestFormFlow, NoLayoutMeansNothingIsPostedAndTheNotificationShows) {
    SaveData::SD->save("bearer.txt", "not-a-valid-token");
    tap("SubmitButton");
    EXPECT_FALSE(form->sending());
    EXPECT_TRUE(shown("Notification"));
    frames(30);
    EXPECT_EQ(priceMails().size(), mailsBefore);
    EXPECT_EQ(basketLines(), 2u);
    EXPECT_EQ(scene(), "RequestPrice");
}

class PriceUntrustedTest : public PriceTest {
protected:
    PriceUntrustedTest() : PriceTest(false, true) {}
};

TEST_F(PriceUntrustedTest, FailedExchangesAreLoggedByThePrefillAndShownBySubmit) {
    app().engine().loadScene("RequestPrice");
    frames(2);
    EXPECT_TRUE(log.contains("[RPI] No data found."));
    EXPECT_EQ(log.count("[RPI] "), 2u) << "one line for the failure, one for its reason";
    EXPECT_EQ(field("bMail").text(), "");
    // The form filled in, the mail layout cannot be fetched: the user is told, nothing changes.
    for (const char* group : {"b", "d"}) {
        for (const char* suffix : {"Address", "PostalCode", "City", "Country"}) field(std::string(group) + suffix).setText("x");
        field(std::string(group) + "Mail").setText("jan@example.com");
    }
    tap("SubmitButton");
    EXPECT_TRUE(shown("Notification"));
    EXPECT_FALSE(shown("wrongInput"));
    EXPECT_EQ(scene(), "RequestPrice");
    EXPECT_EQ(field("dAddress").text(), "x");
}

TEST_F(PriceOfflineTest, OfflineFormShowsTheNotificationAndSendsNothing) {
    app().engine().loadScene("RequestPrice");
    frames(2);
    tap("SubmitButton");
    EXPECT_TRUE(shown("Notification"));
    EXPECT_FALSE(shown("wrongInput"));
}

}  // namespace
