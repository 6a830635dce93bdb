/*
 * Parses JSON text into a heap-held tree and hands out views into it, which point at the tree and
 * do not own it.
 */
#include "engine/core/DataDocument.h"

#include <nlohmann/json.hpp>

namespace engine {

struct DataDocument::Impl {
    nlohmann::ordered_json doc;
};

DataDocument::DataDocument() : impl_(std::make_unique<Impl>()) {}
DataDocument::~DataDocument() = default;

std::unique_ptr<DataDocument> DataDocument::parse(std::string_view text) {
    // With exceptions turned off, bad text yields a discarded value, which becomes null here.
    auto doc = nlohmann::ordered_json::parse(text, nullptr, false);
    if (doc.is_discarded()) return nullptr;
    std::unique_ptr<DataDocument> out(new DataDocument());
    out->impl_->doc = std::move(doc);
    return out;
}

DataValue DataDocument::root() const { return DataValue(&impl_->doc); }

}  // namespace engine
