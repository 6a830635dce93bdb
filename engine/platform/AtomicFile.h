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

// The two steps of writeFileAtomically, for a caller that replaces several files together: the
// bytes go to a new temporary file beside `path`, flushed (its name, or none with the reason;
// nothing is left behind on failure), and later that file is renamed over `path`.
std::optional<std::filesystem::path> writeFileAside(const std::filesystem::path& path, std::string_view bytes,
                                                    std::string* error = nullptr, bool userOnly = true);
bool replaceWithFileAside(const std::filesystem::path& aside, const std::filesystem::path& path,
                          std::string* error = nullptr);

// Removes the temporary files that writes cut short by a crash left in `folder` (not below it).
// For the program's start, when none of its own writes is under way.
void removeLeftoverTemporaries(const std::filesystem::path& folder);

// The whole content of a plain file, read without waiting: a FIFO, a device or a folder put in
// a file's place is refused (it would block the app for ever or never end), and so is a file
// over maxBytes. None with the reason when the file is missing or refused.
std::optional<std::string> readPlainFile(const std::filesystem::path& path, std::string* error = nullptr,
                                         std::size_t maxBytes = std::size_t{1} << 30);

}  // namespace engine
