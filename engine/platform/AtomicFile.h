#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Replaces a file's content in one step: the bytes go to a temporary file beside it, which is
// flushed to disk and renamed over the target, so a crash leaves the old or the new content,
// never an empty or cut file. Returns false with the system's error text on failure.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string* error = nullptr,
                         bool userOnly = true);

// The whole content of a plain file, read without waiting: a FIFO, a device or a folder put in
// a file's place is refused (it would block the app for ever or never end), and so is a file
// over maxBytes. None with the reason when the file is missing or refused.
std::optional<std::string> readPlainFile(const std::filesystem::path& path, std::string* error = nullptr,
                                         std::size_t maxBytes = std::size_t{1} << 30);

}  // namespace engine
