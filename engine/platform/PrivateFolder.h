#pragma once

#include <filesystem>
#include <string>

namespace engine {

// The app's data folder holds credentials and the user's state: it is created readable by the
// user alone (0700), also when it is made again during a run; missing parents get the usual mode.
class PrivateFolder {
public:
    // Creates the folder user-only (and missing parents); an existing folder is left as it is.
    // False with the reason in `error` when it cannot be made.
    static bool create(const std::filesystem::path& folder, std::string* error = nullptr);
};

}  // namespace engine
