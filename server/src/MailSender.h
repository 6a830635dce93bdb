#pragma once

#include "server/src/MailQueue.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace server {

// Delivers the queued mails to an SMTP server (libcurl), checking the queue every second. An
// smtp:// address must offer STARTTLS (only a server on this host may go without), smtps:// is
// TLS from the start; the server's certificate is always checked. A user name and password come
// from ~/.netrc (or the URL), never from the log. Log lines name the Message-ID alone, never the
// addressee.
class MailSender {
public:
    struct Settings {
        std::string url;          // smtp://host:port or smtps://host:port
        std::string from;         // the envelope sender
        std::string caFile;       // empty: the system's trusted CAs
    };

    MailSender(MailQueue& queue, Settings settings);
    ~MailSender();
    MailSender(const MailSender&) = delete;
    MailSender& operator=(const MailSender&) = delete;

    // One delivery attempt; empty when the SMTP server took the mail, else why not.
    std::string send(const MailQueue::Mail& mail) const;

private:
    void run();
    void deliverDue();

    MailQueue& queue_;
    Settings settings_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace server
