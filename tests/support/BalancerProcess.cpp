#include "tests/support/BalancerProcess.h"

#include <httplib.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace testing_support {

int BalancerProcess::freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t size = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// The shipped configuration with only its addresses changed, so the tests run what is deployed.
std::filesystem::path BalancerProcess::configFor(const std::filesystem::path& folder, int front, const std::vector<int>& ports) {
    if (ports.empty()) throw std::invalid_argument("a balancer needs at least one instance");
    std::ifstream in(PV_HAPROXY_CONFIG);
    std::string config((std::istreambuf_iterator<char>(in)), {});
    auto replace = [&](const std::string& from, const std::string& to) {
        const auto at = config.find(from);
        if (at == std::string::npos) throw std::runtime_error(std::string(PV_HAPROXY_CONFIG) + " has no " + from);
        config.replace(at, from.size(), to);
    };
    // The directives themselves, not the comments that name the same addresses.
    replace("\n    bind 127.0.0.1:8443\n", "\n    bind 127.0.0.1:" + std::to_string(front) + "\n");
    const char* shipped[] = {"\n    server a 127.0.0.1:8444\n", "\n    server b 127.0.0.1:8445\n", "\n    server c 127.0.0.1:8446\n"};
    for (std::size_t i = 0; i < 3; ++i)
        replace(shipped[i], std::string(shipped[i]).substr(0, 14) + "127.0.0.1:" + std::to_string(ports[std::min(i, ports.size() - 1)]) + "\n");
    const auto file = folder / "haproxy.cfg";
    std::ofstream(file) << config;
    return file;
}

BalancerProcess::BalancerProcess(const std::vector<int>& instancePorts)
    : port_(freePort()), haproxy_({"/usr/sbin/haproxy", "-db", "-f", configFor(folder_.path(), port_, instancePorts).string()}) {}

bool BalancerProcess::waitUntilServing(const std::filesystem::path& ca, std::chrono::seconds limit) {
    // The balancer may close a probe's TLS connection while no instance is up yet; OpenSSL's
    // write would then end the whole test process with SIGPIPE instead of failing the probe.
    ::signal(SIGPIPE, SIG_IGN);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        httplib::SSLClient client("127.0.0.1", port_);
        client.set_ca_cert_path(ca.c_str());
        client.enable_server_certificate_verification(true);
        client.set_connection_timeout(2, 0);
        auto health = client.Get("/health");
        if (health && health->status == 200) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

}  // namespace testing_support
