#pragma once

#include <filesystem>
#include <string>

namespace server {

// "SecurityAndPrivacy.pdf" in the data folder: served as it is when present (put the real
// statement there), otherwise a small one-page PDF is written at start.
class PrivacyDocument {
public:
    explicit PrivacyDocument(std::filesystem::path file);

    void ensure();
    const std::filesystem::path& file() const { return file_; }

    static std::string placeholderPdf();

private:
    std::filesystem::path file_;
};

}  // namespace server
