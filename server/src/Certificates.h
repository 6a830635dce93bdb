#pragma once

#include <filesystem>

namespace server {

// The server's TLS identity in the data folder: an EC P-256 key ("key.pem", owner-only) and a
// self-signed certificate for IP 127.0.0.1 and DNS localhost that is also its own CA
// ("cert.pem", with the same certificate as "ca.pem" for clients to trust). Made at first start
// and again when missing, unreadable, not matching the key or near its end.
class Certificates {
public:
    explicit Certificates(const std::filesystem::path& dataFolder);

    // Returns true when a new identity was made.
    bool ensure();

    const std::filesystem::path& certificateFile() const { return cert_; }
    const std::filesystem::path& keyFile() const { return key_; }
    const std::filesystem::path& caFile() const { return ca_; }

private:
    bool usable() const;
    void create();

    std::filesystem::path cert_;
    std::filesystem::path key_;
    std::filesystem::path ca_;
};

}  // namespace server
