/*
 * Checks how backend replies become text and how records are written back as JSON. JSONFormatter
 * picks a reader or writer by document kind, and JSONFactory makes the records and flattens a
 * machine list into one delimited string. Absent or null fields are held as nullopt and written as
 * null, so they stay distinct from empty strings. A reply of the wrong shape raises JSONReadError,
 * while a machine that cannot be listed is skipped and the rest of the list survives.
 */
#include "app/backend/AutoLoginJSON.h"
#include "app/backend/GetMachineInfoDataJSON.h"
#include "app/backend/GetMachineInfoJSON.h"
#include "app/backend/JSONFactory.h"
#include "app/backend/JSONFormatter.h"
#include "app/backend/JSONReadError.h"
#include "app/backend/LoginJSON.h"
#include "app/backend/LoginJSON_2.h"
#include "app/backend/RegisterJSON.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

using Docs = JSONFormatter::JSON_DOCS;

namespace {

// The log history is shared by the whole process, so it is emptied before a test; otherwise lines
// from an earlier test would show up in exact comparisons. Echo is turned off because some cases
// log on purpose.
class JSONDocuments : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::setEcho(false);
        engine::Log::clearHistory();
    }
};

}  // namespace

// An errors text wins over the token even when it is empty, so a caller receives "" and not "t1"
// in that case. A null errors field counts as absent and lets the token through. With neither
// field the result is nullopt. Unknown fields, nested ones included, do not disturb the reading.
TEST_F(JSONDocuments, LoginReplyGivesErrorsBeforeTheToken) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {R"({"errors":"de email of het wachtwoord is niet correct","access_token":"t1"})",
         "de email of het wachtwoord is niet correct"},
        {R"({"access_token":"t1","dealer_name":"D","x":[1,{}]})", "t1"},
        {R"({"errors":"","access_token":"t1"})", ""},
        {R"({"errors":null,"access_token":"t1"})", "t1"},
        {R"({"email":"a@b.c"})", std::nullopt},
    };
    for (const auto& [reply, expected] : cases) {
        EXPECT_EQ(JSONFormatter::deserializeJSON(Docs::Login, reply), expected) << reply;
    }
}

TEST_F(JSONDocuments, RepliesThatAreNotRecordsRaiseWithoutQuotingThem) {
    const std::pair<Docs, const char*> cases[] = {
        {Docs::Login, ""},  // what the request engine gives back offline
        {Docs::Login, "false"},
        {Docs::Login, "not json secret-token"},
        {Docs::Login, "[1,2]"},
        {Docs::Login, R"({"errors":{"email":["taken"]}})"},
        {Docs::GetMachineInfo, R"({"data":{}})"},
        {Docs::GetMachineInfo, R"({"data":[{"id":1,"files":"none"}]})"},
        {Docs::GetMachineInfo, R"({"data":[{"id":[1]}]})"},
        {Docs::AutoLogin, R"({"token":"secret","password":2e999999})"},  // a number no double holds
    };
    for (const auto& [doc, reply] : cases) {
        // The exception is caught by hand because its message is inspected: it must not carry
        // reply text such as a token into a log. An exception of another type would leave this
        // block and fail the test.
        try {
            JSONFormatter::deserializeJSON(doc, reply);
            ADD_FAILURE() << "no error for " << reply;
        } catch (const JSONReadError& e) {
            EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos) << e.what();
        }
    }
    // The text "{}" is a well-formed record, so the unknown kind alone causes this error, and it
    // has a type of its own.
    EXPECT_THROW(JSONFormatter::deserializeJSON(static_cast<Docs>(4), "{}"), std::invalid_argument);
}

TEST_F(JSONDocuments, SignInReplyKeepsAbsentApartFromEmpty) {
    LoginJSON_2 r = LoginJSON_2::parse(
        R"({"email":"a@b.c","dealer_name":"","dealer_phone_number":612345678,"access_token":"t1","other":true})");
    EXPECT_EQ(r.email, "a@b.c");
    EXPECT_EQ(r.dealer_name, "");
    // A JSON number is accepted for a text field and kept as its digits, without quotes.
    EXPECT_EQ(r.dealer_phone_number, "612345678");
    EXPECT_EQ(r.access_token, "t1");
    // These two fields do not occur in the reply, whereas dealer_name occurs with an empty value
    // and therefore holds "".
    EXPECT_EQ(r.errors, std::nullopt);
    EXPECT_EQ(r.password, std::nullopt);
}

TEST_F(JSONDocuments, MachineListBecomesCollapsedRecordsForTheDevice) {
    // The ids come once as a number and once as a string, and both must give plain digits. Paths
    // use the string "false" to say that a bundle does not exist for that platform.
    const std::string example = R"({"data":[
        {"id":12,"name":"Line A","files":{"general":"bundles/12","webgl":"w","ios":"false","android":"a"},"users":"u"},
        {"id":"15","name":"Line B","files":{"general":"false","ios":"ios/15"}}]})";
    struct Case {
        const char* name;
        std::string reply;
        const char* device;
        std::string text;
        // The complete expected history in order, so an unexpected extra line fails the case as
        // well.
        std::vector<std::string> logged;
    };
    // A machine is written as id, "~", name, "~", path and a closing "%". For "General", Line A
    // gives "12~Line A~bundles/12%" and Line B is dropped because its general path is "false". For
    // "iOS" the roles are reversed, and Line A is dropped without a log line. In the separator
    // case the expected literals are split after \xBE and \xA5, because a hex escape would
    // otherwise swallow the following "b" or "20" as further hex digits.
    const Case cases[] = {
        {"phone: false general left out and logged", example, "General", "12~Line A~bundles/12%", {"Could not addLine B"}},
        {"iOS: ios paths, nothing logged", example, "iOS", "15~Line B~ios/15%", {}},
        {"other platform: nothing", example, "0", "", {}},
        {"empty data", R"({"data":[]})", "General", "", {}},
        {"no data", R"({"message":"ok"})", "General", "", {}},
        {"boolean false counts as no bundle", R"({"data":[{"id":1,"name":"N","files":{"general":false}}]})", "General", "",
         {"Could not addN"}},
        {"machine without files", R"({"data":[{"id":1,"name":"N"},{"id":2,"name":"M","files":{"general":"g"}}]})",
         "General", "2~M~g%", {"Could not addN"}},
        // The separators in a name or path travel as U+F07E ("~") and U+F025 ("%"); a number
        // that holds one is no number and leaves its machine out.
        {"separators in a name or path are replaced, logged, and the machine kept",
         R"({"data":[{"id":1,"name":"Pump 100%","files":{"general":"g1"}},
                     {"id":2,"name":"B","files":{"general":"https://h/~b/2%20x.glb"}},
                     {"id":"4~5","name":"D","files":{"general":"g4"}},
                     {"id":3,"name":"C","files":{"general":"g3"}}]})",
         "General", "1~Pump 100\xEF\x80\xA5~g1%2~B~https://h/\xEF\x81\xBE" "b/2\xEF\x80\xA5" "20x.glb%3~C~g3%",
         {"[JSONFactory] The name or path of Pump 100% holds \"~\" or \"%\", which separate the machine list; they are kept as stand-in characters.",
          "[JSONFactory] The name or path of B holds \"~\" or \"%\", which separate the machine list; they are kept as stand-in characters.",
          "[JSONFactory] Could not add D: its number holds \"~\" or \"%\"."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The history is compared as a whole below, so it must hold the lines of this round alone.
        engine::Log::clearHistory();
        EXPECT_EQ(JSONFactory::machineListText(GetMachineInfoDataJSON::parse(c.reply), c.device), c.text);
        EXPECT_EQ(engine::Log::history(), c.logged);
    }
    // This build is a desktop one, so the formatter takes the general bundles.
    EXPECT_EQ(JSONFormatter::deserializeJSON(Docs::GetMachineInfo, example), "12~Line A~bundles/12%");
}

TEST_F(JSONDocuments, FactoryMakesANewRecordOfEachKind) {
    for (Docs doc : {Docs::Login, Docs::AutoLogin, Docs::Register, Docs::GetMachineInfo}) {
        auto a = JSONFactory::GetType(doc);
        auto b = JSONFactory::GetType(doc);
        ASSERT_NE(a, nullptr);
        // Both records are alive here, so different addresses prove that no shared instance is
        // handed out.
        EXPECT_NE(a.get(), b.get());
    }
    // The temporary pointer lives until the end of the full expression, so the raw pointer is
    // still valid during the cast.
    EXPECT_NE(dynamic_cast<LoginJSON*>(JSONFactory::GetType(Docs::Login).get()), nullptr);
    EXPECT_NE(dynamic_cast<AutoLoginJSON*>(JSONFactory::GetType(Docs::AutoLogin).get()), nullptr);
    EXPECT_NE(dynamic_cast<RegisterJSON*>(JSONFactory::GetType(Docs::Register).get()), nullptr);
    EXPECT_NE(dynamic_cast<GetMachineInfoJSON*>(JSONFactory::GetType(Docs::GetMachineInfo).get()), nullptr);
    // The factory answers an unknown kind with null, where deserializeJSON raises
    // invalid_argument; a caller of the factory has to test the result.
    EXPECT_EQ(JSONFactory::GetType(static_cast<Docs>(4)), nullptr);
    EXPECT_EQ(JSONFactory::GetType(static_cast<Docs>(-1)), nullptr);

    JSONFormatter formatter;
    ASSERT_EQ(formatter.JSON_Docs.size(), 4u);
    for (std::size_t i = 0; i < formatter.JSON_Docs.size(); ++i) {
        // A position in the list equals the enum value of its kind, so reordering either one
        // breaks lookups by index.
        EXPECT_EQ(formatter.JSON_Docs[i].second, static_cast<Docs>(i));
        EXPECT_NE(formatter.JSON_Docs[i].first, nullptr);
    }
}

// Values are assigned by position, in the order in which the fields are written. Two values for a
// login fill email and password, and the remaining fields become null.
TEST_F(JSONDocuments, RecordsAreWrittenInFieldOrderWithNulls) {
    JSONFormatter f;
    EXPECT_EQ(f.serializeJSON(Docs::Login, {"a@b.c", "pw"}),
              R"({"email":"a@b.c","password":"pw","access_token":null,"errors":null})");
    EXPECT_EQ(f.serializeJSON(Docs::GetMachineInfo, {"12", "Line \"A\""}),
              R"({"id":"12","name":"Line \"A\"","files":null,"users":null,"created_at":null,"updated_at":null})");
    EXPECT_EQ(f.serializeJSON(Docs::Register, {"n", "e", "p", "p", "06", "7", "dealer"}),
              R"({"name":"n","email":"e","password":"p","password_confirmation":"p","phone_number":"06","company_id":"7","role":"dealer"})");
    EXPECT_THROW(f.serializeJSON(Docs::AutoLogin, {"t", "p"}), std::logic_error);

    RegisterJSON partial;
    // Three values are too few for a registration. The fields are filled one after another before
    // the error is raised, so name, email and password stay set: a failed call leaves a partly
    // filled record.
    EXPECT_THROW(partial.serialize({"n", "e", "p"}), std::out_of_range);
    EXPECT_EQ(partial.password, "p");
    EXPECT_EQ(partial.password_confirmation, std::nullopt);

    // The numeric id 5 comes back as the string "5", and the files object lists its four platforms
    // with null for those that were absent.
    GetMachineInfoDataJSON data = GetMachineInfoDataJSON::parse(R"({"data":[{"id":5,"name":"X","files":{"ios":"i"}}]})");
    EXPECT_EQ(data.toJSONText(),
              R"({"data":[{"id":"5","name":"X","files":{"general":null,"webgl":null,"ios":"i","android":null},"users":null,"created_at":null,"updated_at":null}]})");
}

TEST_F(JSONDocuments, UnusedReadersCheckTheShapeOnly) {
    // The result does not contain the token that was sent, so it cannot serve as the parsed value.
    EXPECT_EQ(JSONFormatter::deserializeJSON(Docs::AutoLogin, R"({"token":"t"})"), "a");
    EXPECT_EQ(JSONFormatter::deserializeJSON(Docs::Register, "{}"), "");
    // A bare number is valid JSON but no record, which is enough for the shape check to refuse it.
    EXPECT_THROW(JSONFormatter::deserializeJSON(Docs::Register, "1"), JSONReadError);
}
