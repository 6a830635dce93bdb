#pragma once

#include <optional>
#include <string>
#include <vector>

// A back-end document record. Fields are the back end's member names; a member absent from a
// reply (or null) is std::nullopt, an empty text is "".
class JSON {
public:
    virtual ~JSON() = default;

    // Fills the record's fields from the values, by position. Fewer values than fields: throws
    // std::out_of_range at the first missing position, the fields before it already set.
    virtual void serialize(const std::vector<std::string>& values) = 0;
    // Reads a reply and returns the one text that the caller needs from it. Throws
    // JSONReadError when the reply is not a JSON object of the record's shape.
    virtual std::optional<std::string> deserialize(const std::string& json) const = 0;
    // The record as JSON text: one member per field in declaration order, nullopt as null.
    virtual std::string toJSONText() const = 0;
};
