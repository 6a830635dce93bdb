#pragma once

#include <stdexcept>
#include <string>

namespace engine::assets {

// The one way the loader's parts report a file they cannot use: they throw GltfError with one
// line a person can act on, and GltfLoader turns it into its result's error text. Nothing
// half-built leaves a part that throws.
class GltfError : public std::runtime_error {
public:
    // Damaged: the file is not a usable model. TooLarge: it may be sound, but would need more
    // memory than LoadBudget allows (the viewer says so in its own words).
    enum class Kind { Damaged, TooLarge };

    explicit GltfError(const std::string& text, Kind kind = Kind::Damaged) : std::runtime_error(text), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

[[noreturn]] inline void gltfFail(const std::string& text) { throw GltfError(text); }

}  // namespace engine::assets
