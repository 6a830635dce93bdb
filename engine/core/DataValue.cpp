/*
 * Answers type questions and reads values through an untyped pointer to a JSON node. Nothing here
 * throws on a missing or mistyped value: the getters fall back to a default and the look-ups
 * return an empty view, so calls can be chained and checked once at the end.
 */
#include "engine/core/DataValue.h"

#include <nlohmann/json.hpp>

namespace engine {
namespace {
// Scene files keep their members in file order: fields are applied in the order they are written.
const nlohmann::ordered_json& j(const void* p) { return *static_cast<const nlohmann::ordered_json*>(p); }
}  // namespace

// True both for an absent value and for a written null; exists() tells the two apart.
bool DataValue::isNull() const { return !json_ || j(json_).is_null(); }
bool DataValue::isBool() const { return json_ && j(json_).is_boolean(); }
bool DataValue::isNumber() const { return json_ && j(json_).is_number(); }
bool DataValue::isString() const { return json_ && j(json_).is_string(); }
bool DataValue::isArray() const { return json_ && j(json_).is_array(); }
bool DataValue::isObject() const { return json_ && j(json_).is_object(); }
bool DataValue::asBool() const { return isBool() && j(json_).get<bool>(); }
// Integers are converted too, so 3 reads as 3.0.
double DataValue::asNumber() const { return isNumber() ? j(json_).get<double>() : 0.0; }
std::string DataValue::asString() const { return isString() ? j(json_).get<std::string>() : std::string(); }

std::size_t DataValue::size() const { return (isArray() || isObject()) ? j(json_).size() : 0; }

// The bounds test comes first because the library does not check the index on a const array.
DataValue DataValue::operator[](std::size_t index) const {
    if (!isArray() || index >= j(json_).size()) return {};
    return DataValue(&j(json_)[index]);
}

DataValue DataValue::member(std::string_view name) const {
    if (!isObject()) return {};
    auto it = j(json_).find(std::string(name));
    return it == j(json_).end() ? DataValue() : DataValue(&*it);
}

std::string DataValue::dump() const { return json_ ? j(json_).dump() : "(none)"; }

}  // namespace engine
