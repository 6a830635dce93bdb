/*
 * Runs a background thread that takes due mails from the queue and passes them to an SMTP server
 * through libcurl. Each round claims a small batch, sends the mails one after another and reports
 * each result back to the queue, which decides when a failed one is due again. The mutex guards
 * the stop flag and is not held during a delivery. The queue is held by reference and must outlive
 * the sender, whose destructor waits for the thread.
 */
#include "server/src/MailSender.h"

#include "engine/core/Log.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace server {
namespace {

// The read position in a mail's text while libcurl uploads it; the text is borrowed and must stay
// alive until the transfer ends.
struct Reader {
    const std::string* text;
    std::size_t offset = 0;
};

// Called repeatedly by libcurl, each time for the next piece that fits its buffer. Once the text
// is used up the result is 0, which libcurl takes as the end of the upload.
std::size_t readMail(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto* r = static_cast<Reader*>(user);
    const std::size_t n = std::min(size * count, r->text->size() - r->offset);
    std::memcpy(buffer, r->text->data() + r->offset, n);
    r->offset += n;
    return n;
}

// A server on this host may speak without TLS (a local relay or a test sink).
bool onThisHost(const std::string& url) {
    for (const char* local : {"smtp://127.0.0.1", "smtp://localhost", "smtp://[::1]"})
        if (url.rfind(local, 0) == 0) return true;
    return false;
}

}  // namespace

MailSender::MailSender(MailQueue& queue, Settings settings) : queue_(queue), settings_(std::move(settings)) {
    // Done before the thread starts, so that libcurl's global state is ready before the first
    // delivery uses it.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    thread_ = std::thread([this] { run(); });
}

MailSender::~MailSender() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // Joining waits for a delivery in progress, so stopping can take as long as that transfer's
    // time-out.
    thread_.join();
}

void MailSender::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // Released while mails are sent; otherwise the destructor could not set the flag until the
        // whole batch was done.
        lock.unlock();
        try {
            deliverDue();
        } catch (const std::exception& e) {
            // The database away for a moment: the mails wait in it.
            engine::Log::line(std::string("[MailSender] the queue cannot be read now: ") + e.what());
        }
        lock.lock();
        // The predicate checks the flag before waiting, so a stop requested during a delivery is
        // noticed even though its notification found nobody waiting.
        wake_.wait_for(lock, std::chrono::seconds(1), [this] { return stopping_; });
    }
}

void MailSender::deliverDue() {
    // A claim lasts well beyond one delivery's time-out, so no other instance takes the mail meanwhile.
    for (const auto& mail : queue_.claimDue(10, std::chrono::seconds(180))) {
        std::string problem = send(mail);
        if (problem.empty()) {
            queue_.delivered(mail.messageId);
            engine::Log::line("[MailSender] delivered " + mail.messageId);
        } else {
            // The mail carries the count from before this attempt. The new number goes to both
            // failed() and retryWait(), so the logged wait matches the stored one.
            const std::int64_t attempts = mail.attempts + 1;
            queue_.failed(mail.messageId, attempts);
            engine::Log::line("[MailSender] delivery of " + mail.messageId + " failed (attempt " + std::to_string(attempts) +
                              "): " + problem + "; next attempt in " +
                              std::to_string(queue_.retryWait(attempts).count()) + " s");
        }
        // Checked after each mail, so a stop does not wait for the rest of the batch. Mails left
        // over stay queued and become due again when their claims run out.
        std::lock_guard lock(mutex_);
        if (stopping_) return;
    }
}

// Uses a fresh handle for each mail. `reader`, `recipients` and `error` are used by libcurl by
// address, so they must live until the transfer is over.
std::string MailSender::send(const MailQueue::Mail& mail) const {
    CURL* curl = curl_easy_init();
    if (!curl) return "libcurl could not start";
    Reader reader{&mail.text};
    curl_slist* recipients = curl_slist_append(nullptr, ("<" + mail.recipient + ">").c_str());
    const std::string from = "<" + settings_.from + ">";
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, settings_.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // CURLUSESSL_ALL makes the transfer fail when the server offers no TLS, while CURLUSESSL_TRY
    // goes on without it.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(onThisHost(settings_.url) ? CURLUSESSL_TRY : CURLUSESSL_ALL));
    if (!settings_.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, settings_.caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_OPTIONAL));
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readMail);
    curl_easy_setopt(curl, CURLOPT_READDATA, &reader);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(mail.text.size()));
    // Keeps libcurl from using signals for its time-outs, which is needed because this runs in a
    // thread of a larger process.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    const CURLcode rc = curl_easy_perform(curl);
    long reply = 0;
    // Must be read before the handle is cleaned up. The value stays 0 if the server sent no reply,
    // and the message then leaves out the SMTP part.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply);
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);
    if (rc == CURLE_OK) return {};
    // The buffer holds the more detailed text but may be empty, in which case the general text for
    // the code is used.
    std::string why = error[0] ? error : curl_easy_strerror(rc);
    if (reply) why += " (SMTP " + std::to_string(reply) + ")";
    return why;
}

}  // namespace server
