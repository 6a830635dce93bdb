#pragma once

#include "tests/support/ChildProcess.h"
#include "tests/support/TestEngine.h"

#include <chrono>
#include <string>

namespace testing_support {

// A local SMTP server (Debian's python3-aiosmtpd, tests/support/smtp_sink.py) on a free port of
// 127.0.0.1 that keeps every mail it takes whole, as 001.eml, 002.eml ... (with an
// X-Envelope-To header first), and refuses the first `refuseFirst` mails with 451.
class SmtpSink {
public:
    explicit SmtpSink(int refuseFirst = 0);
    SmtpSink(const SmtpSink&) = delete;
    SmtpSink& operator=(const SmtpSink&) = delete;

    // Empty when the sink did not start; output() then says why.
    std::string url() const { return port_ ? "smtp://127.0.0.1:" + std::to_string(port_) : std::string(); }
    // The sink's n-th mail once it is there; "" when it did not come within the limit.
    std::string awaitMail(int n, std::chrono::seconds limit = std::chrono::seconds(30)) const;
    // The sink's lines ("refused", "accepted FILE"), waited for as BackgroundProcess does.
    std::string waitForLine(const std::string& fragment, std::chrono::seconds limit) { return sink_.waitForLine(fragment, limit); }
    const std::string& output() const { return sink_.output(); }

    // A header's value in a mail as the sink kept it (CRLF lines); "" when it has none.
    static std::string header(const std::string& mail, const std::string& name);

private:
    TempFolder folder_;
    BackgroundProcess sink_;
    int port_ = 0;
};

}  // namespace testing_support
