// Three instances on one PostgreSQL database behind HAProxy (TCP passthrough, /health checks),
// 50 clients signing in, renewing, listing and asking for prices while one instance is killed.

#include "tests/server/BackendCalls.h"
#include "tests/support/BalancerProcess.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ServerDatabase.h"
#include "tests/support/ServerProcess.h"

#include "server/src/Accounts.h"
#include "server/src/Database.h"
#include "server/src/Registration.h"
#include "server/src/Secrets.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace servertest {
using testing_support::ServerProcess;
using testing_support::TempFolder;
namespace {

// A client of the balancer: trusts the instances' shared CA, as the app does.
std::unique_ptr<httplib::SSLClient> balancerClient(int port, const std::filesystem::path& ca) {
    auto c = std::make_unique<httplib::SSLClient>("127.0.0.1", port);
    c->set_ca_cert_path(ca.c_str());
    c->enable_server_certificate_verification(true);
    // Generous for the long runs, where a thousand sign-ins queue for the hashes.
    c->set_connection_timeout(30, 0);
    c->set_read_timeout(60, 0);
    c->set_keep_alive(false);
    return c;
}

// The short run of the test command: 50 clients, 8 rounds, one kill. bench/server/balancer_load.sh
// runs it long: PV_BALANCER_CLIENTS, PV_BALANCER_ROUNDS, PV_BALANCER_INSTANCES (1 or 3),
// PV_BALANCER_PIN (cores per instance, taskset), PV_BALANCER_KILL (0: no kill); PV_BALANCER_VERBOSE
// prints HAProxy's log (servers going down and up) after the load.
int setting(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && std::atoi(v) >= 0 && *v ? std::atoi(v) : fallback;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}

struct Answered {
    std::mutex mutex;
    std::map<std::int64_t, std::string> priceRequests;  // id -> body
    std::set<std::string> usedRefreshTokens;            // renewed away: must never renew again
    int failures = 0;                                   // requests that failed and were retried
    std::vector<double> signInMs, requestMs;            // latencies of answered requests
    int clientsDone = 0;
    std::chrono::steady_clock::time_point lastFirstSignIn;  // when the last client was first signed in
};

// Retries a call (through the balancer, maybe to another instance) until it answers 200.
template <typename Call>
httplib::Result retried(Call call, Answered& answered) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        const auto start = std::chrono::steady_clock::now();
        auto res = call();
        if (res && res->status == 200) {
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            std::lock_guard lock(answered.mutex);
            answered.requestMs.push_back(ms);
            return res;
        }
        {
            std::lock_guard lock(answered.mutex);
            if (++answered.failures <= 5)
                std::printf("failed: %s %s\n", res ? std::to_string(res->status).c_str() : httplib::to_string(res.error()).c_str(),
                            res ? res->body.substr(0, 100).c_str() : "");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    return call();
}

}  // namespace

TEST(BalancerTest, ThreeInstancesBehindHaproxyLoseNothingAnsweredWhenOneIsKilled) {
    if (testing_support::ServerDatabase::clusterAddress().empty()) GTEST_SKIP() << "runs on the PostgreSQL cluster";
    ::signal(SIGPIPE, SIG_IGN);
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
    TempFolder folder;
    const auto data = folder.path() / "data";
    const int instanceCount = setting("PV_BALANCER_INSTANCES", 3) == 1 ? 1 : 3;
    const int pin = setting("PV_BALANCER_PIN", 0);
    const bool kill = setting("PV_BALANCER_KILL", 1) != 0 && instanceCount > 1;
    std::vector<int> ports = {testing_support::BalancerProcess::freePort(), testing_support::BalancerProcess::freePort(),
                              testing_support::BalancerProcess::freePort()};
    std::vector<std::unique_ptr<ServerProcess>> instances;
    // A pinned instance starts on its cores (the affinity the child inherits), so it sizes
    // itself to them from the first moment.
    cpu_set_t all;
    sched_getaffinity(0, sizeof all, &all);
    for (std::size_t i = 0; i < 3; ++i) {
        std::vector<std::string> args = {"--port", std::to_string(ports[i])};
        if (i == 0) args.push_back("--seed");
        if (pin > 0) {
            cpu_set_t cores;
            CPU_ZERO(&cores);
            for (int c = 0; c < pin; ++c) CPU_SET(static_cast<int>(i) * pin + c, &cores);
            sched_setaffinity(0, sizeof cores, &cores);
        }
        instances.push_back(std::make_unique<ServerProcess>(args, data));
        sched_setaffinity(0, sizeof all, &all);
        if (static_cast<int>(i) + 1 >= instanceCount) break;
    }
    const std::string database = instances[0]->databaseAddress();
    testing_support::BalancerProcess haproxy(std::vector<int>(ports.begin(), ports.begin() + instanceCount));
    const int front = haproxy.port();
    const auto ca = data / "ca.pem";
    ASSERT_TRUE(haproxy.waitUntilServing(ca)) << "the balancer did not answer: " << haproxy.output();

    // 50 activated accounts, made with the server's own code on its database.
    const int kClients = setting("PV_BALANCER_CLIENTS", 50);
    const int rounds = setting("PV_BALANCER_ROUNDS", 8);
    {
        server::Secrets::initialise();
        auto db = server::Database::open(database, data / "partsview.sqlite");
        server::Accounts accounts(*db);
        for (int c = 0; c < kClients; ++c) {
            server::Registration r;
            r.email = "client" + std::to_string(c) + "@example.com";
            r.password = "Welkom123";
            ASSERT_TRUE(accounts.create(r, true));
        }
    }

    Answered answered;
    std::atomic<bool> stop{false};
    std::vector<std::thread> clients;
    const auto loadStart = std::chrono::steady_clock::now();
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            const std::string email = "client" + std::to_string(c) + "@example.com";
            std::string refresh, access;
            auto signIn = [&] {
                const auto start = std::chrono::steady_clock::now();
                auto res = retried([&] { return balancerClient(front, ca)->Post("/login", httplib::Params{{"email", email}, {"password", "Welkom123"}}); },
                                   answered);
                if (!res || res->status != 200) return false;
                {
                    std::lock_guard lock(answered.mutex);
                    answered.signInMs.push_back(
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
                }
                refresh = BackendCalls::cookieValueAsTheAppReadsIt(res->get_header_value("Set-Cookie"));
                access = nlohmann::json::parse(res->body)["access_token"];
                return true;
            };
            if (!signIn()) return;
            {
                std::lock_guard lock(answered.mutex);
                answered.lastFirstSignIn = std::max(answered.lastFirstSignIn, std::chrono::steady_clock::now());
            }
            for (int round = 0; !stop && round < rounds; ++round) {
                auto renewed = balancerClient(front, ca)->Post("/login/refresh", BackendCalls::cookie(refresh), "", "application/x-www-form-urlencoded");
                if (!renewed || renewed->status != 200) {
                    // A renewal whose answer the kill cut off has used the token up: sign in again,
                    // as the app does.
                    {
                        std::lock_guard lock(answered.mutex);
                        ++answered.failures;
                    }
                    if (!signIn()) return;
                    continue;
                }
                {
                    std::lock_guard lock(answered.mutex);
                    answered.usedRefreshTokens.insert(refresh);
                }
                refresh = BackendCalls::cookieValueAsTheAppReadsIt(renewed->get_header_value("Set-Cookie"));
                access = nlohmann::json::parse(renewed->body)["access_token"];
                auto list = retried([&] { return balancerClient(front, ca)->Get("/machine/all", BackendCalls::bearer(access)); }, answered);
                if (!list || list->status != 200) return;
                const std::string body = nlohmann::json{{"values", {{{"text", "Bolt " + std::to_string(round)}, {"amount", c + 1}}}}}.dump();
                auto price = retried([&] { return balancerClient(front, ca)->Post("/requestprice/", BackendCalls::bearer(access), body, "application/json"); },
                                     answered);
                if (!price || price->status != 200) return;
                std::lock_guard lock(answered.mutex);
                answered.priceRequests[nlohmann::json::parse(price->body)["stored"].get<std::int64_t>()] = body;
            }
            std::lock_guard lock(answered.mutex);
            ++answered.clientsDone;
        });
    }
    if (kill) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        ::kill(instances[1]->pid(), SIGKILL);
        EXPECT_EQ(instances[1]->stop(), 128 + SIGKILL);
    }
    for (auto& t : clients) t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - loadStart).count();
    // All clients sign in at once first: their sign-ins over the time until the last was answered.
    const double signInSeconds = std::chrono::duration<double>(answered.lastFirstSignIn - loadStart).count();
    std::printf("balancer: %d instance(s)%s, %d clients: first sign-ins of all in %.1f s (%.1f sign-ins/s); %zu sign-ins, "
                "%zu requests in %.1f s (%.1f requests/s); sign-in p50 %.0f ms p99 %.0f ms; request p50 %.0f ms p99 %.0f ms\n",
                instanceCount, pin > 0 ? (" pinned to " + std::to_string(pin) + " cores each").c_str() : "", kClients,
                signInSeconds, kClients / signInSeconds, answered.signInMs.size(), answered.requestMs.size(), seconds,
                static_cast<double>(answered.requestMs.size()) / seconds,
                percentile(answered.signInMs, 0.5), percentile(answered.signInMs, 0.99), percentile(answered.requestMs, 0.5),
                percentile(answered.requestMs, 0.99));

    std::printf("balancer: %zu price requests answered, %d failed requests retried, %zu refresh tokens used\n",
                answered.priceRequests.size(), answered.failures, answered.usedRefreshTokens.size());
    {
        // How the balancer spread the load: requests (and sign-ins) each instance answered.
        std::string spread;
        for (std::size_t i = 0; i < instances.size(); ++i) {
            const std::string log = instances[i]->stderrText();
            std::size_t requests = 0, signIns = 0;
            for (std::size_t at = log.find("[request] "); at != std::string::npos; at = log.find("[request] ", at + 1)) {
                ++requests;
                if (log.compare(at, 22, "[request] POST /login ") == 0) ++signIns;
            }
            spread += " " + std::to_string(requests) + " (" + std::to_string(signIns) + " sign-ins)";
            // The killed one may have answered none before it died.
            if (!(kill && i == 1)) {
                EXPECT_GT(signIns, 0u) << "the balancer sent instance " << i << " no sign-ins";
            }
        }
        std::printf("balancer: requests per instance:%s\n", spread.c_str());
        if (std::getenv("PV_BALANCER_VERBOSE")) {
            haproxy.waitForLine("\x01", std::chrono::seconds(1));
            std::printf("%s", haproxy.output().c_str());
        }
    }
    EXPECT_EQ(answered.clientsDone, kClients) << "every client ended its rounds, its failed requests retried";
    EXPECT_LE(answered.failures, kill ? kClients * 3 : kClients) << "only requests in flight at the kill (and their retries) fail";
    testing_support::ServerDatabase db(*instances[0]);
    ASSERT_EQ(db.error(), "");
    for (const auto& [id, body] : answered.priceRequests)
        EXPECT_EQ(db.column("SELECT body FROM basket_requests WHERE id = ?", {std::to_string(id)}), std::vector<std::string>{body});
    EXPECT_GE(answered.priceRequests.size(), static_cast<std::size_t>(kClients));
    // Each used token tried once more, on 16 connections at a time.
    std::atomic<int> renewedTwice{0};
    {
        const std::vector<std::string> used(answered.usedRefreshTokens.begin(), answered.usedRefreshTokens.end());
        std::atomic<std::size_t> next{0};
        std::vector<std::thread> checkers;
        for (int t = 0; t < 16; ++t)
            checkers.emplace_back([&] {
                for (std::size_t i = next++; i < used.size(); i = next++)
                    if (BackendCalls::renew(*instances[0], used[i]).status != 401) ++renewedTwice;
            });
        for (auto& t : checkers) t.join();
    }
    EXPECT_EQ(renewedTwice.load(), 0) << "of " << answered.usedRefreshTokens.size() << " used refresh tokens";

    if (!kill) return;
    // Restarted on its port, the killed instance takes connections again once its health check passes.
    instances[1] = std::make_unique<ServerProcess>(std::vector<std::string>{"--port", std::to_string(ports[1])}, data);
    // Two passed checks 2 s apart bring it back: ask until it answers one, for 20 s at most.
    bool served = false;
    for (int i = 0; i < 200 && !served; ++i) {
        balancerClient(front, ca)->Get("/forgot-password");
        served = instances[1]->stderrText().find("[request] GET /forgot-password 200") != std::string::npos;
        if (!served) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(served)
        << "the restarted instance got none of the requests for 20 s";
}

}  // namespace servertest
