#pragma once

#include <stdexcept>
#include <string>

namespace engine::assets {

// The one way the loader's parts report a file they cannot use: they throw GltfError with one
// line a person can act on, and GltfLoader turns it into its result's error text. Nothing
// half-built leaves a part that throws.
class GltfError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void gltfFail(const std::string& text) { throw GltfError(text); }

}  // namespace engine::assets
