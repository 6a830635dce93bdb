#include "tests/support/SmtpSink.h"

#include <cstdio>
#include <filesystem>
#include <thread>

namespace testing_support {

// Debian's own interpreter, where python3-aiosmtpd is installed.
SmtpSink::SmtpSink(int refuseFirst)
    : sink_({"/usr/bin/python3", PV_SMTP_SINK, folder_.path().string(), std::to_string(refuseFirst)}) {
    const std::string listening = sink_.waitForLine("listening on");
    if (!listening.empty()) port_ = std::stoi(listening.substr(listening.rfind(' ') + 1));
}

std::string SmtpSink::awaitMail(int n, std::chrono::seconds limit) const {
    char name[16];
    std::snprintf(name, sizeof name, "%03d.eml", n);
    const auto file = folder_.path() / name;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!std::filesystem::exists(file) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return std::filesystem::exists(file) ? readFile(file) : std::string();
}

std::string SmtpSink::header(const std::string& mail, const std::string& name) {
    const std::string key = name + ": ";
    // At the start of a line only, so a body that quotes a header is not taken for it.
    std::size_t at = mail.starts_with(key) ? 0 : mail.find("\r\n" + key);
    if (at == std::string::npos) return {};
    if (at != 0) at += 2;
    const auto end = mail.find("\r\n", at);
    return mail.substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size());
}

}  // namespace testing_support
