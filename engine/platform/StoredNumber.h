#pragma once

#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace engine {

// A whole number of type Int read from a stored JSON value, or none when the value is no
// number, not whole, or outside Int's range. Stored files may hold anything (1e300, -1, 2.5):
// converting such a value with get<Int>() is undefined behaviour or a silent wrap.
template <class Int>
std::optional<Int> storedInteger(const nlohmann::json& value) {
    static_assert(std::is_integral_v<Int>);
    using Limits = std::numeric_limits<Int>;
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(Limits::max())) return std::nullopt;
        return static_cast<Int>(v);
    }
    if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        if constexpr (std::is_unsigned_v<Int>) {
            if (v < 0 || static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(Limits::max())) return std::nullopt;
        } else {
            if (v < static_cast<std::int64_t>(Limits::min()) || v > static_cast<std::int64_t>(Limits::max())) return std::nullopt;
        }
        return static_cast<Int>(v);
    }
    if (value.is_number_float()) {
        const double v = value.get<double>();
        // Compared as doubles before any conversion; the upper bound is exclusive as max()
        // itself may round up to a power of two there.
        if (!std::isfinite(v) || v != std::trunc(v) || v < static_cast<double>(Limits::min()) ||
            v >= static_cast<double>(Limits::max()))
            return std::nullopt;
        return static_cast<Int>(v);
    }
    return std::nullopt;
}

// The member `key` of a stored object as storedInteger, or `fallback` when it is missing or
// unusable.
template <class Int>
Int storedInteger(const nlohmann::json& object, const char* key, Int fallback) {
    if (!object.is_object()) return fallback;
    auto it = object.find(key);
    if (it == object.end()) return fallback;
    return storedInteger<Int>(*it).value_or(fallback);
}

}  // namespace engine
