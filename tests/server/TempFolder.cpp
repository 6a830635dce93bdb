/*
 * Creates a uniquely named folder through mkdtemp, which fills in the pattern's X characters in
 * place, and removes it with its contents on destruction.
 */
#include "tests/server/TempFolder.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace servertest {

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pv-server-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temp folder");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    // With an error code remove_all reports failures without throwing, as a destructor must not
    // throw.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace servertest
