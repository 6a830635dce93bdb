#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

// Replaces a file's content in one step: the bytes go to a temporary file beside it, which is
// flushed to disk and renamed over the target, so a crash leaves the old or the new content,
// never an empty or cut file. Returns false with the system's error text on failure.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string* error = nullptr,
                         bool userOnly = true);

}  // namespace engine
