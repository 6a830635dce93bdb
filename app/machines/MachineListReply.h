#pragma once

#include <string>

// Tells a machine-list reply from a refusal: the back end answers an expired or missing sign-in
// with {"errors": ...}, which the documents would read as an account without machines.
class MachineListReply {
public:
    // True when the text is a JSON object whose "data" member is an array.
    static bool isMachineList(const std::string& json);
};
