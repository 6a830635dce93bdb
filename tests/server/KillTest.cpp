// The back end killed (SIGKILL) at a random moment under a burst of writes from several clients:
// after a start on the same data folder the database is whole and every write it answered is
// there: accounts with their activation mail, activations, renewed tokens, price requests.
#include "tests/server/BackendCalls.h"
#include "tests/support/ServerProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include "tests/support/ServerDatabase.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace servertest {
using testing_support::ServerProcess;
using testing_support::TempFolder;
namespace {

constexpr const char* kPassword = "Welkom123";

httplib::Params registration(const std::string& email) {
    return {
        {"email", email},        {"name", "Jan Smit"},     {"password", kPassword},   {"confirmPassword", kPassword},
        {"company", "Smit BV"},  {"newsletter", "0"},      {"phone", "+31201234567"}, {"address", "Dorpsstraat 1"},
        {"postcode", "1234 AB"}, {"country", "Nederland"}, {"city", "Utrecht"},       {"os", "Android 14"},
        {"model", "Pixel 8"},    {"MAC", "device-1234"}};
}

// The activation link in the outbox mail to `email`; "" when there is none.
std::string activationPath(const std::filesystem::path& data, const std::string& email) {
    static const std::regex link(R"(https://127\.0\.0\.1:\d+(/activate\?token=[A-Za-z0-9_-]+))");
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(data / "outbox", ec)) {
        if (entry.path().extension() != ".eml") continue;
        std::ifstream in(entry.path());
        std::ostringstream s;
        s << in.rdbuf();
        const std::string mail = s.str();
        std::smatch m;
        if (mail.find("To: " + email + "\r\n") != std::string::npos && std::regex_search(mail, m, link))
            return m[1].str();
    }
    return {};
}

// What the back end answered with success before it was killed.
struct Acknowledged {
    std::mutex mutex;
    std::set<std::string> registered;
    std::set<std::string> activated;
    std::map<std::string, std::string> refreshToken;    // email -> the newest refresh token handed out
    std::map<std::string, std::string> accessToken;     // email -> the access token handed out with it
    std::map<std::string, std::string> renewedFrom;     // email -> the refresh token a renewal used up
    std::set<std::string> renewing;  // a renewal was asked for and not answered when the kill came
    std::map<std::int64_t, std::string> priceRequests;  // stored id -> body
};

// One client: a few new accounts, each activated, signed in, renewed and asking for a price,
// until the server stops answering.
void client(const ServerProcess& server, const std::string& prefix, Acknowledged& ack, const std::atomic<bool>& stop) {
    for (int i = 0; !stop; ++i) {
        const std::string email = prefix + "-" + std::to_string(i) + "@example.com";
        auto reg = BackendCalls::postForm(server, "/register", registration(email));
        if (!reg || reg->status != 200) return;
        {
            std::lock_guard lock(ack.mutex);
            ack.registered.insert(email);
        }
        const std::string path = activationPath(server.data(), email);
        if (path.empty()) return;  // checked after the restart
        auto act = server.client()->Get(path.c_str());
        if (!act || act->status != 200) return;
        {
            std::lock_guard lock(ack.mutex);
            ack.activated.insert(email);
        }
        auto in = BackendCalls::signIn(server, email, kPassword);
        if (in.status != 200) return;
        {
            std::lock_guard lock(ack.mutex);
            ack.refreshToken[email] = in.refreshToken;
            ack.accessToken[email] = in.accessToken;
        }
        for (int r = 0; r < 2 && !stop; ++r) {
            const std::string used = in.refreshToken;
            {
                std::lock_guard lock(ack.mutex);
                ack.renewing.insert(email);
            }
            auto renewed = BackendCalls::renew(server, used);
            if (renewed.status != 200) return;
            in = renewed;
            std::lock_guard lock(ack.mutex);
            ack.renewing.erase(email);
            ack.refreshToken[email] = renewed.refreshToken;
            ack.accessToken[email] = renewed.accessToken;
            ack.renewedFrom[email] = used;
        }
        const std::string body = nlohmann::json{{"values", {{{"name", "Bolt " + email}, {"amount", 2}}}}}.dump();
        auto price =
            server.client()->Post("/requestprice/", BackendCalls::bearer(in.accessToken), body, "application/json");
        if (!price || price->status != 200) return;
        auto reply = nlohmann::json::parse(price->body, nullptr, false);
        if (!reply.is_object() || !reply["stored"].is_number_integer()) return;
        std::lock_guard lock(ack.mutex);
        ack.priceRequests[reply["stored"].get<std::int64_t>()] = body;
    }
}

// The server's store read beside the running server (SQLite file or PostgreSQL database).
class ReadOnlyDatabase {
public:
    explicit ReadOnlyDatabase(const ServerProcess& server) : db_(server) {}
    const std::string& error() const { return db_.error(); }
    bool postgres() const { return db_.postgres(); }

    // The first column of every row (fixed statements; a value bound as text or none).
    std::vector<std::string> column(const char* sql, const std::string& value = {}, bool bind = false) {
        return db_.column(sql, bind ? std::vector<std::string>{value} : std::vector<std::string>{});
    }

private:
    testing_support::ServerDatabase db_;
};

int killRounds() {
    // PV_SERVER_KILLS for a long run.
    if (const char* v = std::getenv("PV_SERVER_KILLS"); v && std::atoi(v) > 0) return std::atoi(v);
    return 10;
}

}  // namespace

TEST(ServerKill, EveryAnsweredWriteSurvivesAKillAndTheDatabaseStaysWhole) {
    // A client writing to the killed server's connection gets EPIPE, not a signal that ends the test.
    ::signal(SIGPIPE, SIG_IGN);
    TempFolder folder;
    const auto data = folder.path() / "data";
    std::mt19937 random(std::random_device{}());
    const int rounds = killRounds();
    constexpr int kClients = 4;
    std::size_t totalRegistered = 0, totalRenewed = 0, totalPrices = 0;
    std::set<std::string> everRegistered, everActivated;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Acknowledged ack;
        {
            ServerProcess server({}, data);
            std::atomic<bool> stop{false};
            std::vector<std::thread> clients;
            for (int c = 0; c < kClients; ++c)
                clients.emplace_back(client, std::cref(server), "r" + std::to_string(round) + "c" + std::to_string(c),
                                     std::ref(ack), std::cref(stop));
            // A moment inside the burst: anywhere from the first registrations to well into it.
            std::this_thread::sleep_for(
                std::chrono::milliseconds(std::uniform_int_distribution<int>(150, 1500)(random)));
            ::kill(server.pid(), SIGKILL);
            stop = true;
            for (auto& t : clients) t.join();
            EXPECT_EQ(server.stop(), 128 + SIGKILL);
        }
        everRegistered.insert(ack.registered.begin(), ack.registered.end());
        everActivated.insert(ack.activated.begin(), ack.activated.end());
        totalRegistered += ack.registered.size();
        totalRenewed += ack.renewedFrom.size();
        totalPrices += ack.priceRequests.size();

        ServerProcess server({}, data);
        ReadOnlyDatabase db(server);
        ASSERT_EQ(db.error(), "");
        if (!db.postgres()) {
            EXPECT_EQ(db.column("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
            EXPECT_EQ(db.column("PRAGMA foreign_key_check"), std::vector<std::string>{});
        }
        // Every account can still be activated or is active: no used-up link on an inactive account.
        EXPECT_EQ(
            db.column(
                "SELECT email FROM accounts WHERE activated = 0 AND NOT EXISTS (SELECT 1 FROM activation_tokens t "
                "WHERE t.account_id = accounts.id AND t.used = 0)"),
            std::vector<std::string>{});
        for (const auto& email : db.column("SELECT email FROM accounts WHERE activated = 0"))
            EXPECT_FALSE(activationPath(data, email).empty())
                << "an inactive account without its activation mail: " << email;
        // Every account answered for, in every round so far, is there with its mail.
        for (const auto& email : everRegistered) {
            // Activated when that was answered; else either (the kill may have come after the
            // commit and before the answer).
            const auto activated = db.column("SELECT activated FROM accounts WHERE email = ?", email, true);
            ASSERT_EQ(activated.size(), 1u) << "no account " << email;
            if (everActivated.count(email)) {
                EXPECT_EQ(activated[0], "1") << email;
            }
            EXPECT_FALSE(activationPath(data, email).empty()) << "no activation mail for " << email;
        }
        for (const auto& [id, body] : ack.priceRequests)
            EXPECT_EQ(db.column("SELECT body FROM basket_requests WHERE id = ?", std::to_string(id), true),
                      std::vector<std::string>{body});

        // This round's: an account answered for but not activated signs in after its link.
        for (const auto& email : ack.registered) {
            if (ack.activated.count(email)) continue;
            auto act = server.client()->Get(activationPath(data, email).c_str());
            ASSERT_TRUE(act);
            // Used already only by an activation the kill cut off from its answer.
            if (act->status != 200) {
                EXPECT_EQ(db.column("SELECT activated FROM accounts WHERE email = ?", email, true),
                          std::vector<std::string>{"1"})
                    << email << " answered " << act->status;
            }
            EXPECT_EQ(BackendCalls::signIn(server, email, kPassword).status, 200) << email;
            everActivated.insert(email);
        }
        // The newest tokens handed out work; a refresh token a renewal used up does not.
        for (const auto& [email, token] : ack.refreshToken) {
            auto list = server.client()->Get("/machine/all", BackendCalls::bearer(ack.accessToken[email]));
            ASSERT_TRUE(list);
            EXPECT_EQ(list->status, 200) << email;
            // Unless a renewal with it was done and its answer lost to the kill.
            const int renewal = BackendCalls::renew(server, token).status;
            if (ack.renewing.count(email)) {
                EXPECT_TRUE(renewal == 200 || renewal == 401) << email << ": " << renewal;
            } else {
                EXPECT_EQ(renewal, 200) << email;
            }
            if (ack.renewedFrom.count(email)) {
                EXPECT_EQ(BackendCalls::renew(server, ack.renewedFrom[email]).status, 401) << email;
            }
        }
        EXPECT_EQ(server.stop(), 0) << server.stderrText();
    }
    std::cout << "[kills] " << rounds << " kills of the back end: " << totalRegistered << " registrations, "
              << totalRenewed << " renewals and " << totalPrices
              << " price requests answered before a kill, all found after the restart" << std::endl;
}

}  // namespace servertest
