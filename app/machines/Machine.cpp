/*
 * Builds a machine from separate values or from its collapsed text, and asks the bundle cache
 * whether its model is on the device. Parsing is strict about numbers and throws on bad input, so
 * a caller reading text must be ready to catch.
 */
#include "app/machines/Machine.h"

#include <cctype>
#include <climits>
#include <cstdlib>

#include "app/backend/CollapsedFieldText.h"
#include "app/backend/DeviceType.h"
#include "app/backend/StringHelper.h"
#include "engine/assets/cache/BundleCache.h"

namespace MachineList {
namespace {

// A 32-bit decimal with optional surrounding blanks and sign, as the record's text form allows.
std::int32_t toInt32(const std::string& field) {
    std::size_t a = 0, b = field.size();
    while (a < b && std::isspace(static_cast<unsigned char>(field[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(field[b - 1]))) --b;
    std::string t = field.substr(a, b - a);
    std::size_t digitsFrom = (!t.empty() && (t[0] == '+' || t[0] == '-')) ? 1 : 0;
    // Rejects empty or blank text and a lone sign, which would otherwise be read as 0.
    if (t.size() == digitsFrom) throw std::invalid_argument("Input string was not in a correct format.");
    for (std::size_t i = digitsFrom; i < t.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(t[i]))) throw std::invalid_argument("Input string was not in a correct format.");
    long long v = std::strtoll(t.c_str(), nullptr, 10);
    // strtoll clamps on overflow, so a huge number still fails the range test. The length limit
    // also refuses zero-padded text over 12 characters, even where its value would fit.
    if (t.size() > 12 || v > INT32_MAX || v < INT32_MIN)
        throw std::invalid_argument("Value was either too large or too small for an Int32.");
    return static_cast<std::int32_t>(v);
}

}  // namespace

Machine::Machine(std::int32_t modelID, std::string modelPath, std::string modelName, std::int32_t parentCount)
    : id_(modelID), name_(std::move(modelName)), path_(std::move(modelPath)), parentCount_(parentCount) {}

Machine::Machine(const std::string& collapsedmachineString) {
    auto fields = Global::Tools::StringHelper::Split(collapsedmachineString, '~');
    // The number is parsed before the fields are counted, so "abc" reports a format error, not an
    // index error.
    id_ = toInt32(fields.at(0));
    if (fields.size() < 3) throw std::out_of_range("Index was outside the bounds of the array.");
    // Decoding follows the split, so a "~" that it produces stays inside its field.
    name_ = CollapsedFieldText::decode(fields[1]);
    path_ = CollapsedFieldText::decode(fields[2]);
    // Only exactly four fields supply a count: "7~Press~p/a~3" gives 3, while three fields, or
    // five and more, give 2.
    parentCount_ = fields.size() == 4 ? toInt32(fields[3]) : 2;
}

std::string Machine::getDeviceType() { return DeviceType::current(); }

bool Machine::AvailableOffline() const { return engine::BundleCache::shared().isVersionCached(getDeviceType() + "_" + path_, 1); }

std::string Machine::ToString() const {
    return "ID: " + std::to_string(id_) + " \n Name: " + name_ + " \n Path: " + path_ +
           " \n ParentCount: " + std::to_string(parentCount_) + " \n";
}

}  // namespace MachineList
