#pragma once

#include <filesystem>
#include <string>

// A self-signed certificate and its key, written as PEM files into a fresh temp folder that
// is removed with the object. The certificate doubles as its own CA file for the client.
class TestCertificate {
public:
    // subjectAltName in OpenSSL's form, e.g. "IP:127.0.0.1,DNS:localhost".
    explicit TestCertificate(const std::string& altNames);
    ~TestCertificate();
    TestCertificate(const TestCertificate&) = delete;
    TestCertificate& operator=(const TestCertificate&) = delete;

    const std::filesystem::path& certFile() const { return cert_; }
    const std::filesystem::path& keyFile() const { return key_; }

private:
    std::filesystem::path dir_;
    std::filesystem::path cert_;
    std::filesystem::path key_;
};
