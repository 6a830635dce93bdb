#pragma once

#include <memory>
#include <string_view>

#include "engine/core/DataValue.h"

namespace engine {

// A parsed data file (JSON) that keeps its members in file order, read through DataValue.
class DataDocument {
public:
    // None when the text is not valid JSON.
    static std::unique_ptr<DataDocument> parse(std::string_view text);
    ~DataDocument();

    DataValue root() const;

private:
    DataDocument();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
