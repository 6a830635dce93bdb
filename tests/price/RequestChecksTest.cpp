// The request form's checks and the mail's values, without the back end being asked for more
// than the scenes ask at start.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/basket/BasketItemWrapper.h"
#include "app/basket/BasketRequestBody.h"
#include "app/basket/EmailHandler.h"
#include "app/basket/RequestPersonalInformation.h"
#include "app/basket/RequestPrice.h"
#include "app/core/SaveData.h"
#include "engine/ui/FocusNavigator.h"
#include "engine/ui/RectTransform.h"
#include "tests/price/PriceSceneDriver.h"

namespace {

// Takes the request form's checks from the bare patterns up to the loaded scene. The pattern tests
// call isValidEmail and isValidPhonenumber on a RequestPrice that stands alone. The scene tests
// load the form through a fixture, which keeps pointers to the form and to the component that
// pre-fills it, and then drive it by taps and keys or call those components directly. The last two
// tests fill the basket behind BasketManager::BM, compare the mail rows and the request body made
// from it, and clear it before they finish.
TEST(RequestPricePatterns, StoredAsTheyAreWithTheirControlCharacters) {
    // The length is pinned because the control characters count: a pattern retyped without its
    // line breaks could look the same and still match other addresses.
    EXPECT_EQ(RequestPrice::EMAIL_REGEX.size(), 274u);
    const std::string gap = "\r\n\t\t\t";
    // The gap (carriage return, line feed, three tabs) has to occur at least twice. The second
    // search starts one place after the first hit, so it can't report the same gap again.
    auto first = RequestPrice::EMAIL_REGEX.find(gap);
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(RequestPrice::EMAIL_REGEX.find(gap, first + 1), std::string::npos);
    EXPECT_EQ(RequestPrice::EMAIL_REGEX.substr(RequestPrice::EMAIL_REGEX.size() - 2), ")$");
}

TEST(RequestPricePatterns, EmailCases) {
    // No scene is loaded here, so the answers don't depend on the text of a widget.
    const RequestPrice form;
    struct Case {
        std::optional<std::string> email;
        bool valid;
        const char* why;
    };
    const std::string label24(24, 'a');
    // Limits are tried from both sides, so that a shift by one shows up: 24 letters against 25 in
    // the final label, one closing line feed against two. A missing address is a case of its own
    // next to the empty one, and both are refused.
    const Case cases[] = {
        {"jan@example.com", true, "an ordinary address"},
        {"JAN.DE_VRIES@EXAMPLE.COM", true, "upper case: the letter classes cover both cases"},
        {"j@example.com", true, "a one-letter local part"},
        {"jan@e.com", false, "a one-letter domain name"},
        {"jan@example.c", false, "a one-letter final label"},
        {"jan@example.1om", false, "a final label starting with a digit"},
        {"jan@example." + label24, true, "a final label of 24 characters"},
        {"jan@example." + label24 + "a", false, "a final label of 25 characters"},
        {"jan@1.200.3.250", true, "a numeric domain with its second and fourth number from 200 to 255"},
        {"jan@10.0.0.1", false, "the line breaks in the pattern stop small second and fourth numbers"},
        {"jan@example.com\n", true, "the closing $ takes one final line feed"},
        {"jan@example.com\n\n", false, "but not two"},
        {"jan@example.com ", false, "a trailing blank"},
        {"jose\u0301@example.com", true, "a combining mark is a word character"},
        {"a\u00B2@example.com", false, "a superscript digit is not"},
        {"jan.example.com", false, "no at sign"},
        {"", false, "empty"},
        {std::nullopt, false, "missing"},
    };
    // value_or keeps the missing address printable; dereferencing an empty optional for the
    // message would be undefined behaviour.
    for (const auto& c : cases) EXPECT_EQ(form.isValidEmail(c.email), c.valid) << c.why << ": " << c.email.value_or("(none)");
}

TEST(RequestPricePatterns, PhoneCases) {
    const RequestPrice form;
    struct Case {
        std::optional<std::string> phone;
        bool valid;
    };
    // Digits outside ASCII count too: the escaped row is 020 1234567 again in other digits. An
    // extension mark needs digits after it, so x12 passes and a lone x fails. One more digit after
    // a full number (+31 6 1234 5678 9) is refused, as are five digits alone.
    const Case cases[] = {
        {"+31 6 1234 5678", true}, {"020 1234567", true},        {"(020) 123-4567", true},
        {"020 1234567 x12", true}, {"020 1234567 ext123", true}, {"020 1234567\n", true},
        {"\u0660\u0662\u0660 \u0661\u0662\u0663\u0664\u0665\u0666\u0667", true},  // Arabic-Indic digits
        {"12345", false},          {"020 1234567 x", false},     {"+31 6 1234 5678 9", false},
        {"", false},               {std::nullopt, false},
    };
    for (const auto& c : cases) EXPECT_EQ(form.isValidPhonenumber(c.phone), c.valid) << c.phone.value_or("(none)");
}

// The form scene, opened by a signed-out user (the pre-filling finds nothing).
class RequestFormScene : public PriceTest {
protected:
    // Both components sit on the same object. A failed ASSERT in SetUp keeps the test body from
    // running, so the tests can use the two pointers without checking them again.
    void SetUp() override {
        app().engine().loadScene("RequestPrice");
        frames(2);
        form = object("RequestPrice").getComponent<RequestPrice>();
        prefill = object("RequestPrice").getComponent<RequestPersonalInformation>();
        ASSERT_NE(form, nullptr);
        ASSERT_NE(prefill, nullptr);
    }
    // The group is the prefix of the field names: with "b", bCity gets "bCity text" and bMail gets
    // the e-mail. The text names its own field, so a mix-up shows in a failure.
    void fill(const char* group, const std::string& email) {
        for (const char* suffix : {"Address", "PostalCode", "City", "Country"})
            field(std::string(group) + suffix).setText(std::string(group) + suffix + " text");
        field(std::string(group) + "Mail").setText(email);
    }
    // Every field is followed by a bar, also when empty, so a value in the wrong field or a
    // cleared field changes the string. Ten empty fields give ten bars. The mail comes first in
    // each group here, unlike in the Tab order.
    std::string fields() {
        std::string out;
        for (const char* name : {"bMail", "bAddress", "bPostalCode", "bCity", "bCountry", "dMail", "dAddress", "dPostalCode",
                                 "dCity", "dCountry"})
            out += field(name).text() + "|";
        return out;
    }
    // Both pointers are null until SetUp has run and belong to the loaded scene, so they must not
    // be used after another scene is loaded.
    RequestPrice* form = nullptr;
    RequestPersonalInformation* prefill = nullptr;
};

TEST_F(RequestFormScene, StartsWithThePopupAndTheNotificationHiddenAndTheFieldsFound) {
    EXPECT_FALSE(shown("wrongInput"));
    EXPECT_FALSE(shown("Notification"));
    EXPECT_FALSE(shown("SendingSign"));
    // Addresses are compared, not texts: the components must hold the very widgets of the scene,
    // since the checks and the pre-filling work through these pointers.
    EXPECT_EQ(form->bPostal, &field("bPostalCode"));
    EXPECT_EQ(form->dEmail, &field("dMail"));
    EXPECT_EQ(prefill->bEmail, &field("bMail"));
    EXPECT_EQ(field("bMail").contentType(), engine::InputField::ContentType::Email);
    // Tab and Enter walk the form: billing top to bottom, then delivery, then the submit button.
    EXPECT_EQ(&field("bCountry").findSelectableOnDown()->gameObject(), &object("bMail"));
    // The two joints of the walk: from the billing mail across to the first delivery field, and
    // from the delivery mail out of the fields to the button.
    EXPECT_EQ(&field("bMail").findSelectableOnDown()->gameObject(), &object("dAddress"));
    EXPECT_EQ(&field("dMail").findSelectableOnDown()->gameObject(), &object("SubmitButton"));
}

TEST_F(RequestFormScene, EnterMovesToTheNextField) {
    tap("bCity");
    engine::InputInjector::text("Utrecht");
    frames(1);
    // Enter has to end the editing as well as move on: the typed text must stay, without a line
    // break added to it.
    engine::InputInjector::key(engine::Key::Enter);
    frames(2);
    EXPECT_EQ(field("bCity").text(), "Utrecht");
    EXPECT_TRUE(field("bCountry").isFocused());
}

// Without a mouse: Tab takes the fields in the form's order (scrolling each into view) and then
// the send button; Enter in the last field sends as the button does (here: the checks refuse
// the empty form and say so).
TEST_F(RequestFormScene, TabWalksTheFormAndEnterInTheLastFieldSendsIt) {
    std::vector<std::string> order;
    for (engine::Selectable* s : engine::FocusNavigator::order()) order.push_back(s->gameObject().name());
    const std::vector<std::string> fields = {"bAddress", "bPostalCode", "bCity", "bCountry", "bMail",
                                             "dAddress", "dPostalCode", "dCity", "dCountry", "dMail", "SubmitButton"};
    // The order may hold other controls around the form's, so the comparison starts at bAddress
    // and takes up to eleven entries. The smaller of the two counts keeps the range inside the
    // vector: a list that ends early fails as unequal instead of being read past its end.
    auto at = std::find(order.begin(), order.end(), fields.front());
    ASSERT_NE(at, order.end());
    const auto left = static_cast<std::size_t>(order.end() - at);
    EXPECT_EQ(std::vector<std::string>(at, at + static_cast<std::ptrdiff_t>(std::min(fields.size(), left))), fields);

    // Starting at the last field but one lets a single Tab reach dMail, the field whose Enter
    // sends.
    engine::FocusNavigator::focus(*object("dCountry").getComponent<engine::Selectable>());
    frames(1);
    engine::InputInjector::key(engine::Key::Tab);
    frames(1);
    ASSERT_TRUE(field("dMail").isFocused());
    const auto list = object("FormViewport").getComponent<engine::RectTransform>()->screenRect();
    const auto mail = object("dMail").getComponent<engine::RectTransform>()->screenRect();
    // Half a unit of slack is allowed at the edge: with the viewport's min.y at 100, a field at
    // 99.6 passes and one at 99.4 fails.
    EXPECT_GE(mail.min.y, list.min.y - 0.5f) << "the focused field was scrolled into view";
    engine::InputInjector::key(engine::Key::Enter);
    frames(2);
    EXPECT_TRUE(shown("wrongInput")) << "Enter sent the form, whose checks refuse it";
}

TEST_F(RequestFormScene, PrefillPiecesGoToTheirFieldsAndMissingOnesLeaveTheRest) {
    struct Case {
        std::string reply;
        std::string expected;  // bMail, bAddress, bPostalCode, bCity, bCountry, then delivery, each followed by "|"
        bool primaryFailure;
        bool secondaryFailure;
    };
    const std::string before = "old|old|old|old|old|old|old|old|old|old|";
    // An empty piece and a missing piece differ. The empty reply is one empty piece: it clears
    // bMail, and with the second piece missing the other nine fields stay "old" and both failures
    // are logged. Seven pieces fill everything up to dAddress and leave the last three, which is a
    // secondary failure alone. In the last case the pieces between two bars are present but empty,
    // so they clear bAddress and dPostalCode without a failure.
    const Case cases[] = {
        {"b@x.nl|Kade 1|1011 AB|Amsterdam|NL|d@x.nl|Dok 2|2000 AA|Antwerpen|BE",
         "b@x.nl|Kade 1|1011 AB|Amsterdam|NL|d@x.nl|Dok 2|2000 AA|Antwerpen|BE|", false, false},
        {"", "|old|old|old|old|old|old|old|old|old|", true, true},
        {"b@x.nl|Kade 1|1011 AB|Amsterdam|NL|d@x.nl|Dok 2", "b@x.nl|Kade 1|1011 AB|Amsterdam|NL|d@x.nl|Dok 2|old|old|old|",
         false, true},
        {"b@x.nl||1011 AB|Amsterdam|NL|d@x.nl|Dok 2||Antwerpen|BE",
         "b@x.nl||1011 AB|Amsterdam|NL|d@x.nl|Dok 2||Antwerpen|BE|", false, false},
    };
    for (const auto& c : cases) {
        for (const char* name : {"bMail", "bAddress", "bPostalCode", "bCity", "bCountry", "dMail", "dAddress", "dPostalCode",
                                 "dCity", "dCountry"})
            field(name).setText("old");
        ASSERT_EQ(fields(), before);
        // Without this, the failure lines of the empty reply would still be found in the next
        // case, which expects no primary failure.
        log.clear();
        // The reply is put in place by hand and parsed at once, so the result doesn't depend on
        // what a server holds.
        prefill->response = c.reply;
        prefill->fillData();
        EXPECT_EQ(fields(), c.expected) << c.reply;
        EXPECT_EQ(log.contains("[RPI] Could not fetch primary addressing fields."), c.primaryFailure) << c.reply;
        EXPECT_EQ(log.contains("[RPI] Could not fetch secondary addressing fields."), c.secondaryFailure) << c.reply;
    }
}

TEST_F(RequestFormScene, ChecksReportTheFirstFailingGroupOnly) {
    struct Case {
        std::string billingEmail;
        bool fillBilling;
        bool fillDelivery;
        std::string deliveryEmail;
        const char* message;
    };
    // In the first case both groups are empty, yet the message names billing alone. The e-mail is
    // looked at once the group's lines are filled: the second and fourth cases fill everything and
    // fail on the address.
    const Case cases[] = {
        {"b@example.com", false, false, "d@example.com", "You forgot to fill in one or more line(s) at 'Billing address'."},
        {"b-at-example.com", true, true, "d@example.com", "Your Billing e-mail isn't correct"},
        {"b@example.com", true, false, "d@example.com", "You forgot to fill in one or more line(s) at 'Delivery address'."},
        {"b@example.com", true, true, "d@e", "Your Delivery e-mail isn't correct"},
    };
    for (const auto& c : cases) {
        // The scene stays loaded between cases, so texts of the case before would otherwise count
        // as filled in.
        for (const char* group : {"b", "d"})
            for (const char* suffix : {"Address", "PostalCode", "City", "Country", "Mail"}) field(std::string(group) + suffix).setText("");
        if (c.fillBilling) fill("b", c.billingEmail);
        if (c.fillDelivery) fill("d", c.deliveryEmail);
        form->executeOrdering();
        ASSERT_TRUE(shown("wrongInput")) << c.message;
        EXPECT_EQ(text("wrongInput/Text"), c.message);
        EXPECT_FALSE(form->sending());
        // The popup has to be closed before the next case, or its check that the popup is shown
        // would pass on the old one.
        tap("wrongInput/ClosePopup");
        EXPECT_FALSE(shown("wrongInput"));
    }
    // A field of blanks counts as filled.
    fill("b", "b@example.com");
    field("bCity").setText("   ");
    EXPECT_TRUE(form->hasCorrectInput(
        {&field("bAddress"), &field("bPostalCode"), &field("bCity"), &field("bCountry"), &field("bMail")}));
    // One empty field among five is enough to fail the group.
    field("bCity").setText("");
    EXPECT_FALSE(form->hasCorrectInput(
        {&field("bAddress"), &field("bPostalCode"), &field("bCity"), &field("bCountry"), &field("bMail")}));
}

TEST_F(RequestFormScene, MailValuesFollowTheDetailsPositionsAndTheRowsAreEscaped) {
    // Three parts become two lines: the hinge pin comes from two separate part objects but has the
    // same name and machine, so its line ends with amount 2.
    addToBasket("Crate & <Co>", {"Lid \"top\"", "Hinge's pin"});
    addToBasket("Crate & <Co>", {"Hinge's pin"});
    // The stored address goes first, so that MAIL_ORDERER can be expected empty below.
    SaveData::SD->delete_("email.txt");
    EmailHandler& mail = object("RequestPrice").addComponent<EmailHandler>();
    mail._billingDetails = {"Kade 1", "1011 AB", "Amsterdam", "NL", "b@x.nl"};
    mail._deliveryDetails = {"Dok 2", "2000 AA", "Antwerpen", "BE", "d@x.nl"};
    const std::string rows = EmailHandler::generateBasketItemString();
    // Values follow the place in the details, whatever the key is called: the second, 1011 AB,
    // goes out as BILL_PROVINCE, the fourth, NL, as BILL_POSTAL, and the fifth as both
    // emailToBilling and BILL_NAME. Reordering the details would therefore change the mail.
    Global::APIController::Values expected = {
        {"emailToBilling", "b@x.nl"}, {"emailToDelivery", "d@x.nl"}, {"BILL_NAME", "b@x.nl"}, {"BILL_ADRESS", "Kade 1"},
        {"BILL_PROVINCE", "1011 AB"}, {"BILL_CITY", "Amsterdam"},    {"BILL_POSTAL", "NL"},   {"SHIP_NAME", "d@x.nl"},
        {"SHIP_ADRESS", "Dok 2"},     {"SHIP_PROVINCE", "2000 AA"},  {"SHIP_CITY", "Antwerpen"}, {"SHIP_POSTAL", "BE"},
        {"ITEMS", rows},              {"MAIL_ORDERER", ""}};
    EXPECT_EQ(mail.mailValues(), expected);
    // Both lines, back to back in basket order, names escaped, one blank before the amount.
    const auto& items = BasketManager::BM->Items;
    ASSERT_EQ(items.size(), 2u);
    std::string want;
    // The wanted rows are built by walking Items, so the test doesn't fix which line comes first,
    // but the mail must use the same order.
    for (const auto& line : items) {
        const bool hinge = line->text().find("Hinge") != std::string::npos;
        want += std::string("<tr><td>Crate &amp; &lt;Co&gt;</td><td>") + (hinge ? "Hinge&#39;s pin" : "Lid &quot;top&quot;") +
                "</td><td align='right'> " + (hinge ? "2" : "1") + "</td></tr>";
    }
    EXPECT_EQ(rows, want);
    BasketManager::BM->ClearBasket();
    EXPECT_EQ(EmailHandler::generateBasketItemString(), "");
}

TEST_F(RequestFormScene, BasketRequestBodyIsIndentedWithMembersInOrder) {
    addToBasket("Cratewise", {"Lid", "Lid", "Hinge"});
    const std::string body = BasketRequestBody::serialize(Basket::BasketItemWrapper(BasketManager::BM->Items));
    // ordered_json keeps the members as written; the plain json type sorts them by key and would
    // hide a changed order.
    auto parsed = nlohmann::ordered_json::parse(body);
    ASSERT_EQ(parsed["values"].size(), 2u);
    for (const auto& line : parsed["values"]) {
        std::vector<std::string> keys;
        for (const auto& [k, v] : line.items()) keys.push_back(k);
        EXPECT_EQ(keys, (std::vector<std::string>{"text", "item", "amount", "machineName"}));
        EXPECT_EQ(line["item"], (nlohmann::ordered_json{{"name", line["text"]}}));
        EXPECT_EQ(line["amount"], line["text"] == "Lid" ? 2 : 1);
        EXPECT_EQ(line["machineName"], "Cratewise");
    }
    // Parsing drops the white space, so the two-space indent is checked on the raw text.
    EXPECT_NE(body.find("{\n  \"values\": [\n    {\n      \"text\": "), std::string::npos) << body;
    BasketManager::BM->ClearBasket();
    // An empty basket still sends the values member, with its array closed on the same line.
    EXPECT_EQ(BasketRequestBody::serialize(Basket::BasketItemWrapper(BasketManager::BM->Items)), "{\n  \"values\": []\n}");
}

}  // namespace
