#include "server/src/PrivacyDocument.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace server {

PrivacyDocument::PrivacyDocument(std::filesystem::path file) : file_(std::move(file)) {}

void PrivacyDocument::ensure() {
    // Existence is enough: the content of a file already there is neither checked nor changed.
    if (std::filesystem::exists(file_)) return;
    std::ofstream out(file_, std::ios::binary);
    out << placeholderPdf();
    if (!out) throw std::runtime_error("[PrivacyDocument] cannot write " + file_.string());
}

std::string PrivacyDocument::placeholderPdf() {
    const std::string content =
        "BT /F1 20 Tf 72 760 Td (PartsView - Security and privacy) Tj ET\n"
        "BT /F1 11 Tf 72 730 Td (This development server stands in for the maker's back end.) Tj ET\n"
        "BT /F1 11 Tf 72 714 Td (Replace this file with the real statement in the server's data folder.) Tj ET\n";
    // An object's number is its index plus one, and references such as "5 0 R" rely on it, so
    // reordering the list means renumbering them.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> "
        "/Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended; the first is 9, the length of the "%PDF-1.4\n"
        // line.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    std::size_t xref = pdf.size();
    // Five objects give six entries, as entry 0 is the head of the free list.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char line[24];
        // A table entry must be exactly 20 bytes, which the space before the newline completes.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

}  // namespace server
