#pragma once

#include "tests/support/ChildProcess.h"
#include "tests/support/TestEngine.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// Debian's HAProxy run with deploy/haproxy.cfg as it stands, its front on a free port of
// 127.0.0.1 and its three servers on the given instances' ports (with fewer, the last repeats).
class BalancerProcess {
public:
    explicit BalancerProcess(const std::vector<int>& instancePorts);
    BalancerProcess(const BalancerProcess&) = delete;
    BalancerProcess& operator=(const BalancerProcess&) = delete;

    int port() const { return port_; }
    std::string origin() const { return "https://127.0.0.1:" + std::to_string(port_); }
    // Asks /health through the balancer (trusting `ca`, the instances' CA) until it answers 200;
    // false when it did not within the limit.
    bool waitUntilServing(const std::filesystem::path& ca, std::chrono::seconds limit = std::chrono::seconds(10));
    const std::string& output() const { return haproxy_.output(); }
    // Reads what HAProxy wrote (its log of servers going down and up) until a line holds the
    // fragment or the limit passes.
    std::string waitForLine(const std::string& fragment, std::chrono::seconds limit) { return haproxy_.waitForLine(fragment, limit); }

    // A port of 127.0.0.1 free at the moment of asking.
    static int freePort();

private:
    static std::filesystem::path configFor(const std::filesystem::path& folder, int front, const std::vector<int>& ports);

    TempFolder folder_;
    int port_;
    BackgroundProcess haproxy_;
};

}  // namespace testing_support
