// Sign-in throughput of partsview-server (a child process on 127.0.0.1, TLS, keep-alive off as
// the app's calls are) against its bound: argon2id verifications per second per core times the
// cores, measured in the same run with the server's own parameters.
//
//   build/default/bench/server/signin_bench
//
// BM_WrongPassword/known and /unknown time a refused sign-in (in process, no HTTP: the throttle
// would hold the repeats back) for an address with an account and one without; the two must be
// within a few per cent of each other, or the reply time tells which addresses have accounts.
//
// "verify/s" of BM_Argon2idVerify/threads:N is the bound for N concurrent hashes; BM_SignIn/N
// reports sign-ins per second with N clients at once.
//
// The two side by side at 1, 2, 4 and 16 clients, interleaved so that the machine's other load
// falls on both alike:
//   signin_bench --benchmark_filter='(BM_Argon2idVerify|BM_SignIn)/.*threads:(1|2|4|16)$' \
//     --benchmark_min_time=1.5 --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true \
//     --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <sodium.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>

#include "server/src/Accounts.h"
#include "server/src/Database.h"
#include "server/src/Registration.h"
#include "server/src/Secrets.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TestEngine.h"

namespace {

const unsigned kCores = std::max(1u, std::thread::hardware_concurrency());

std::string& storedHash() {
    static std::string hash = [] {
        if (sodium_init() < 0) return std::string();
        char out[crypto_pwhash_STRBYTES];
        if (crypto_pwhash_str(out, "Welkom123", 9, crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
            return std::string();
        return std::string(out);
    }();
    return hash;
}

void BM_Argon2idVerify(benchmark::State& state) {
    const std::string& hash = storedHash();
    for (auto _ : state) benchmark::DoNotOptimize(crypto_pwhash_str_verify(hash.c_str(), "Welkom123", 9));
    state.counters["verify/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Argon2idVerify)->ThreadRange(1, 64)->Threads(static_cast<int>(kCores))->UseRealTime();

void BM_WrongPassword(benchmark::State& state, bool knownAddress) {
    server::Secrets::initialise();
    testing_support::TempFolder data;
    server::Database db(data.path() / "partsview.sqlite");
    server::Accounts accounts(db);
    server::Registration r;
    r.email = "known@example.com";
    r.password = "the right password";
    accounts.create(r, true);
    const char* email = knownAddress ? "known@example.com" : "unknown@example.com";
    for (auto _ : state) {
        if (accounts.signIn(email, "a wrong password").outcome != server::Accounts::SignInOutcome::WrongCredentials)
            state.SkipWithError("a wrong password was accepted");
    }
}
BENCHMARK_CAPTURE(BM_WrongPassword, known, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_WrongPassword, unknown, false)->Unit(benchmark::kMillisecond)->UseRealTime();

testing_support::ServerProcess& server() {
    static testing_support::ServerProcess s;
    return s;
}

void BM_SignIn(benchmark::State& state) {
    auto& s = server();
    const std::string email = s.seedEmail(), password = s.seedPassword();
    auto client = s.client();
    client->set_keep_alive(false);
    int failed = 0;
    for (auto _ : state) {
        auto res = client->Post("/login", httplib::Params{{"email", email}, {"password", password}});
        if (!res || res->status != 200) ++failed;
    }
    if (failed) state.SkipWithError("a sign-in failed");
    state.counters["signin/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SignIn)->ThreadRange(1, 64)->Threads(static_cast<int>(kCores))->UseRealTime();

// One small request after another on a kept-alive connection: with Nagle's algorithm on the
// server's sockets each waited ~40 ms for the delayed acknowledgement; with TCP_NODELAY ~1 ms.
void BM_KeptAliveRequest(benchmark::State& state) {
    auto client = server().client();
    client->set_keep_alive(true);
    for (auto _ : state) {
        auto res = client->Get("/forgot-password");
        if (!res || res->status != 200) state.SkipWithError("a request failed");
    }
}
BENCHMARK(BM_KeptAliveRequest)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
