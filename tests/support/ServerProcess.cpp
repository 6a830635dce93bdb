/*
 * Runs the server binary as a child process for one test and talks to it from outside. The
 * constructor writes the bundle files, spawns the child, and returns only once the listening line
 * has come through the stdout pipe, so port_ is set whenever construction succeeds. Stderr goes to
 * a file in the temp folder, which stderrText() reads back. The clients and the seed accounts
 * depend on files in the data folder, ca.pem and seed.json. stop() ends the child and is shared by
 * the destructor and the failed start.
 */
#include "tests/support/ServerProcess.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace testing_support {
namespace {

// The parent folders are made first because an ofstream does not create them. The stream closes on
// return, so the bytes are written out before the child is spawned.
void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Read anew on every call; a missing or broken seed.json makes parse throw.
nlohmann::json readSeed(const std::filesystem::path& data) {
    std::ifstream in(data / "seed.json");
    return nlohmann::json::parse(in);
}

}  // namespace

std::string ServerProcess::minimalGlb() {
    // 89 bytes, padded with three spaces to 92 because a GLB chunk must end on a 4-byte boundary.
    std::string json = R"({"asset":{"version":"2.0"},"scenes":[{"nodes":[0]}],"nodes":[{"name":"Crate"}],"scene":0})";
    while (json.size() % 4) json += ' ';
    // GLB integers are little-endian whatever the host's byte order: 112 becomes the bytes 70 00
    // 00 00 in hex.
    auto u32 = [](std::uint32_t v) {
        std::string s(4, '\0');
        for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xff);
        return s;
    };
    // The total counts the 12-byte header and the 8-byte chunk header too: 12 + 8 + 92 = 112.
    std::string glb = "glTF" + u32(2) + u32(static_cast<std::uint32_t>(12 + 8 + json.size()));
    glb += u32(static_cast<std::uint32_t>(json.size())) + "JSON" + json;
    return glb;
}

ServerProcess::ServerProcess(std::vector<std::string> extraArgs, std::filesystem::path dataFolder)
    : data_(dataFolder.empty() ? folder_.path() / "data" : dataFolder), bundles_(folder_.path() / "bundles") {
    writeFile(bundles_ / "demo" / "General_cratewise.glb", minimalGlb());
    writeFile(bundles_ / "demo" / "iOS_cratewise.glb", minimalGlb());

    std::vector<std::string> args = {PV_SERVER_BINARY, "--port", "0", "--data", data_.string(), "--bundles",
                                     bundles_.string()};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of args, so args must not change between here and the
    // spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    // Close-on-exec keeps the raw pipe ends out of the child; the copy that dup2 makes on its
    // stdout lacks the flag and survives.
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    std::string errPath = (folder_.path() / "stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        throw std::runtime_error(std::string("cannot start ") + argv[0] + ": " + std::strerror(rc));
    }

    // The server prints its port once it is bound; allow for slow sanitizer builds.
    std::string text;
    static const std::regex listening(R"(partsview-server listening on https://127\.0\.0\.1:(\d+)\n)");
    std::smatch m;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The whole text is searched because a line can arrive in pieces. The pattern includes the
    // newline, so a port cut off at "84" is not taken for "8443".
    while (!std::regex_search(text, m, listening)) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{out[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[512];
        ssize_t n = ::read(out[0], buffer, sizeof buffer);
        // Zero is end of file: with the parent's write end closed, a child that dies early ends
        // the wait before the deadline.
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    // A throwing constructor runs no destructor, so the child has to be stopped here.
    if (!std::regex_search(text, m, listening)) {
        stop();
        throw std::runtime_error("server did not start; stdout: " + text + " stderr: " + stderrText());
    }
    port_ = std::stoi(m[1].str());
    startLine_ = text;
}

ServerProcess::~ServerProcess() {
    stop();
}

int ServerProcess::stop() {
    // Also keeps kill() from getting -1, which would signal every process it may reach.
    if (pid_ <= 0) return status_;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    // A death by signal is told as shells do: SIGTERM, 15, gives 143.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_;
}

std::string ServerProcess::stderrText() const {
    std::ifstream in(folder_.path() / "stderr.txt");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::unique_ptr<httplib::SSLClient> ServerProcess::client(const std::string& host) const {
    auto c = std::make_unique<httplib::SSLClient>(host, port_);
    c->set_ca_cert_path(caFile().string());
    c->enable_server_certificate_verification(true);
    // The server listens on loopback only; the name is what the certificate is checked against,
    // so a minimal root without /etc/hosts still tests "localhost".
    if (host == "localhost") c->set_hostname_addr_map({{"localhost", "127.0.0.1"}});
    c->set_connection_timeout(10);
    c->set_read_timeout(30);
    return c;
}

std::string ServerProcess::seedEmail(bool empty) const {
    auto j = readSeed(data_);
    return empty ? j["empty"]["email"].get<std::string>() : j["email"].get<std::string>();
}

std::string ServerProcess::seedPassword(bool empty) const {
    auto j = readSeed(data_);
    return empty ? j["empty"]["password"].get<std::string>() : j["password"].get<std::string>();
}

}  // namespace testing_support
