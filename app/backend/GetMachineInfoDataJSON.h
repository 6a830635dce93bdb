#pragma once

#include "app/backend/GetMachineInfoJSON.h"

#include <string>
#include <vector>

// The top level of the machine-list reply. A reply without data (or with data null) reads as
// an empty list.
struct GetMachineInfoDataJSON {
    std::vector<GetMachineInfoJSON> data;

    // Throws JSONReadError when the reply is not a JSON object of this shape.
    static GetMachineInfoDataJSON parse(const std::string& json);
    std::string toJSONText() const;
};
