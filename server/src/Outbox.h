#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// Mails the server would send, written as one .eml file each into a folder. A file appears
// whole (written aside, then renamed) and is readable by the user alone: activation mails
// hold a live link.
class Outbox {
public:
    explicit Outbox(std::filesystem::path folder);

    struct Written {
        std::filesystem::path file;
        std::string messageId;  // "<...@partsview>", also the mail's Message-ID header
        std::string text;       // the mail as written, headers first
    };
    // `kind` is a short fixed word for the file name ("activation", "price-request"). The mail
    // gets a Message-ID of its own (the file's name and a random part), by which a delivery
    // retried after a crash is recognisable.
    Written put(std::string_view kind, const std::string& mail);
    std::filesystem::path write(std::string_view kind, const std::string& mail) { return put(kind, mail).file; }
    const std::filesystem::path& folder() const { return folder_; }

    struct Mail {
        std::filesystem::path file;
        std::string to;
        std::string subject;
        std::string messageId;
    };
    // The mails in a folder, oldest first (file names start with the time); an absent folder
    // has none. Reads only the headers; nothing is changed.
    static std::vector<Mail> list(const std::filesystem::path& folder);

private:
    std::filesystem::path folder_;
    std::atomic<unsigned> counter_{0};
};

}  // namespace server
