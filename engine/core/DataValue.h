#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// A read-only view of one value of a scene or template file (JSON underneath), so that field
// readers of components do not depend on the JSON library. Valid while its document lives.
class DataValue {
public:
    DataValue() = default;
    explicit DataValue(const void* json) : json_(json) {}

    bool exists() const { return json_ != nullptr; }
    bool isNull() const;
    bool isBool() const;
    bool isNumber() const;
    bool isString() const;
    bool isArray() const;
    bool isObject() const;

    bool asBool() const;
    double asNumber() const;
    std::string asString() const;

    std::size_t size() const;                       // array length or member count
    DataValue operator[](std::size_t index) const;  // array element (none when out of range)
    DataValue member(std::string_view name) const;  // object member (none when absent)
    bool has(std::string_view name) const { return member(name).exists(); }

    std::string dump() const;  // compact text, for error messages
    const void* raw() const { return json_; }

private:
    const void* json_ = nullptr;
};

}  // namespace engine
