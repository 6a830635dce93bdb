// PostgreSQL gone for 5 s under two instances and a steady load (a cluster of the test's own,
// stopped and started again on its port): every request is answered or meets a plain 503, never
// a 500; /health tells the balancer; the instances come back by themselves once the database
// does, and every write they answered is kept.

#include "tests/server/BackendCalls.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ServerDatabase.h"
#include "tests/support/ServerProcess.h"

#include "server/src/Database.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace servertest {
namespace {

using Clock = std::chrono::steady_clock;

// The result is fractional milliseconds, negative when `to` is earlier than `from`. For example,
// 1.5 s apart gives 1500.0.
double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Compared as a whole with the reply body, so the wording and the final newline must match exactly
// what the server sends.
const char* const kUnavailable = "The service is unavailable for a moment (its database cannot be reached). Please try again.\n";

// A throw-away cluster of this test alone, so stopping it touches no other test's database.
class OwnCluster {
public:
    // `run` reads `state_`, which the initializer list has already set. A failed start does not
    // throw; its result is kept for the test to check through `started()`.
    explicit OwnCluster(const std::filesystem::path& state) : state_(state) { started_ = run("start"); }
    // Runs even when the start failed or an assertion left the test early.
    ~OwnCluster() { run("stop"); }
    OwnCluster(const OwnCluster&) = delete;
    OwnCluster& operator=(const OwnCluster&) = delete;

    testing_support::ProcessResult run(const char* action) const {
        return testing_support::runProcess({PV_CLUSTER_SCRIPT, action, state_.string()}, std::chrono::seconds(90));
    }
    const testing_support::ProcessResult& started() const { return started_; }
    // Read from the file `url` in the state folder on each call. Trailing newlines are cut,
    // because the text is passed on as a command-line argument and to `Database::open`.
    std::string url() const {
        std::string text = testing_support::readFile(state_ / "url");
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }

private:
    std::filesystem::path state_;
    testing_support::ProcessResult started_;
};

// Shared by the four client threads and the test's polling loop, which take `mutex` for each
// access. After the clients are joined the test reads it without the lock.
struct Tally {
    std::mutex mutex;
    std::map<int, int> statuses;                       // status -> count (0: no answer)
    std::vector<std::string> unexpected;               // the first few answers that are neither
    std::map<std::int64_t, std::string> storedBodies;  // answered price requests: id -> body
    std::optional<Clock::time_point> firstRefused;
    // Indexed like `instances`. It starts at the clock's epoch, so an instance that never answered
    // 200 cannot pass for recovered.
    Clock::time_point lastAnswered[2];
};

}  // namespace

// Client threads keep up the load while the main thread halts the cluster, checks `/health`,
// resumes the cluster and waits for a 200 from each instance. Only after the clients have stopped
// are the tallies judged and the stored rows compared with what was sent. Declaration order
// matters: locals are destroyed in reverse, so the instances go before the cluster they use, and
// the cluster is stopped before its folder is removed.
TEST(DatabaseOutageTest, FiveSecondsWithoutTheDatabaseAnswer503AndTheInstancesRecoverByThemselves) {
    if (testing_support::ServerDatabase::clusterAddress().empty()) GTEST_SKIP() << "runs with the PostgreSQL suite";
    TempFolder folder;
    OwnCluster cluster(folder.path() / "cluster");
    ASSERT_EQ(cluster.started().exitCode, 0) << cluster.started().output;
    const std::string url = cluster.url();
    ServerProcess first({"--seed", "--database", url}, folder.path() / "data");
    // Started after the first, which alone gets `--seed`, and on the same data folder and
    // database. The one access token from the first instance is then used on both.
    ServerProcess second({"--database", url}, folder.path() / "data");
    const ServerProcess* instances[2] = {&first, &second};
    auto session = BackendCalls::signIn(first, first.seedEmail(), first.seedPassword());
    ASSERT_EQ(session.status, 200) << session.body;

    // Four clients, each on both instances in turn: the machine list and a price request.
    Tally tally;
    std::atomic<bool> stop{false};
    std::vector<std::thread> clients;
    for (int c = 0; c < 4; ++c) {
        clients.emplace_back([&, c] {
            for (int n = 0; !stop; ++n) {
                // With `write` below, a client reads from one instance and writes to the other:
                // client 0 reads from instance 0 (n = 0) and writes to instance 1 (n = 1), client
                // 1 the other way round. Over four clients each instance gets two readers and two
                // writers.
                const std::size_t which = static_cast<std::size_t>(n + c) % 2;
                auto client = instances[which]->client();
                // Longer than the five-second outage, so a request held up for all of it can still
                // bring its answer instead of counting as status 0.
                client->set_read_timeout(10, 0);
                const bool write = n % 2 == 1;
                // Client and turn make the text unique, such as "Bolt 2-5", so a body stored under
                // another request's id would show up in the final comparison.
                const std::string body =
                    nlohmann::json{{"values", {{{"text", "Bolt " + std::to_string(c) + "-" + std::to_string(n)}, {"amount", 1}}}}}.dump();
                auto res = write ? client->Post("/requestprice/", BackendCalls::bearer(session.accessToken), body, "application/json")
                                 : client->Get("/machine/all", BackendCalls::bearer(session.accessToken));
                // Taken before the lock, so waiting for the other clients does not shift the
                // measured time.
                const auto at = Clock::now();
                std::lock_guard lock(tally.mutex);
                const int status = res ? res->status : 0;
                ++tally.statuses[status];
                if (status == 200) {
                    tally.lastAnswered[which] = at;
                    // The reply's `stored` id is the key for finding the row after the outage.
                    // Refused or unanswered writes are not recorded, so nothing is demanded of
                    // them.
                    if (write) tally.storedBodies[nlohmann::json::parse(res->body)["stored"].get<std::int64_t>()] = body;
                } else if (status == 503 && res->body == kUnavailable && res->get_header_value("Retry-After") == "1") {
                    // Reached only when status, body and `Retry-After` all match; a 503 that
                    // differs in any of them goes to `unexpected` and fails the test.
                    if (!tally.firstRefused) tally.firstRefused = at;
                } else if (tally.unexpected.size() < 5) {
                    tally.unexpected.push_back(res ? std::to_string(status) + " " + res->body.substr(0, 200)
                                                   : "no answer: " + httplib::to_string(res.error()));
                }
                if (status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }

    // Lets the load run against a working database first, so the halt falls among requests in
    // progress.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto halting = Clock::now();
    const auto halted = cluster.run("halt");
    const auto away = Clock::now();
    EXPECT_EQ(halted.exitCode, 0) << halted.output;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (const ServerProcess* instance : instances) {
        auto health = instance->client()->Get("/health");
        ASSERT_TRUE(health);
        EXPECT_EQ(health->status, 503) << "the balancer must take an instance without its database out";
        EXPECT_EQ(health->body, "unavailable: the database does not answer\n");
    }
    // An absolute deadline, so the pause and the health checks above count towards the five
    // seconds rather than adding to them.
    std::this_thread::sleep_until(away + std::chrono::seconds(5));
    const auto resumed = cluster.run("resume");
    const auto back = Clock::now();
    ASSERT_EQ(resumed.exitCode, 0) << resumed.output;

    // Both instances answer again by themselves (no restart): wait for a 200 from each.
    double recoveredMs[2] = {-1, -1};
    // At most 150 polls of 100 ms, the 15 s named in the messages below. Only a 200 received after
    // `back` counts, and -1 stays for an instance that gave none.
    for (int i = 0; i < 150 && (recoveredMs[0] < 0 || recoveredMs[1] < 0); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::lock_guard lock(tally.mutex);
        for (std::size_t k = 0; k < 2; ++k)
            if (recoveredMs[k] < 0 && tally.lastAnswered[k] > back) recoveredMs[k] = msBetween(back, tally.lastAnswered[k]);
    }
    // Another second of load, so that writes made after the recovery are checked too.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    stop = true;
    for (auto& t : clients) t.join();

    // The time to start is what remains after the fixed five seconds: 5400 ms between `away` and
    // `back` prints as 400 ms.
    std::printf("outage: database away %.1f s (stopping it took %.0f ms, starting it %.0f ms); %d answered, %d refused with 503, "
                "%zu other; first 503 %.0f ms after the stop began; instances answering again %.0f / %.0f ms after the database "
                "was back\n",
                msBetween(away, back) / 1000.0, msBetween(halting, away), msBetween(away, back) - 5000.0, tally.statuses[200],
                tally.statuses[503], tally.unexpected.size(), tally.firstRefused ? msBetween(halting, *tally.firstRefused) : -1.0,
                recoveredMs[0], recoveredMs[1]);
    for (const auto& u : tally.unexpected) ADD_FAILURE() << "neither an answer nor the plain 503: " << u;
    // Without a single 503 the run would prove nothing about the outage.
    EXPECT_GT(tally.statuses[503], 0) << "the load met the outage";
    EXPECT_GE(recoveredMs[0], 0) << "the first instance did not answer again within 15 s";
    EXPECT_GE(recoveredMs[1], 0) << "the second instance did not answer again within 15 s";
    for (const ServerProcess* instance : instances) {
        auto health = instance->client()->Get("/health");
        ASSERT_TRUE(health);
        EXPECT_EQ(health->status, 200);
        EXPECT_EQ(health->body, "ok: the database answers\n");
        EXPECT_NE(instance->stderrText().find("[Database] connected to postgresql://"), std::string::npos);
    }

    // Every price request that was answered is in the database, as it was sent.
    auto db = server::Database::open(url, folder.path() / "unused.sqlite");
    auto held = db->lock();
    for (const auto& [id, body] : tally.storedBodies) {
        auto row = db->prepare("SELECT body FROM basket_requests WHERE id = ?");
        row.bind(1, id);
        ASSERT_TRUE(row.step()) << "answered price request " << id << " is missing";
        EXPECT_EQ(row.text(0), body);
    }
}

}  // namespace servertest
