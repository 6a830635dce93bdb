#include "engine/platform/PrivateFolder.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <sys/stat.h>

namespace engine {

bool PrivateFolder::create(const std::filesystem::path& folder, std::string* error) {
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) return true;
    // Missing parents get the usual mode; the folder itself is made 0700 from the start, so no
    // moment exists at which another user could open it.
    std::vector<std::filesystem::path> missing;
    for (std::filesystem::path p = folder; !p.empty() && !std::filesystem::exists(p, ec); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        const bool leaf = *it == folder;
        if (::mkdir(it->c_str(), leaf ? S_IRWXU : (S_IRWXU | S_IRWXG | S_IRWXO)) != 0 && errno != EEXIST) {
            if (error) *error = "could not create " + it->string() + ": " + std::strerror(errno);
            return false;
        }
    }
    ::chmod(folder.c_str(), S_IRWXU);  // the process's umask may have taken the user's own bits
    if (!std::filesystem::is_directory(folder, ec)) {
        if (error) *error = folder.string() + " is not a folder";
        return false;
    }
    return true;
}

}  // namespace engine
