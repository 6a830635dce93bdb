#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "engine/platform/PlatformBase.h"

namespace {

// Sets or clears an environment variable for the scope of one test.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace

// Without HOME and XDG_DATA_HOME the data folder is still in the account's home (from the
// user database), never in a shared temp folder that another user could have made first.
TEST(DataFolder, WithoutHomeVariablesTheAccountsHomeIsUsedNotTheTempFolder) {
    ScopedEnv xdg("XDG_DATA_HOME", nullptr), home("HOME", nullptr);
    const passwd* pw = ::getpwuid(::geteuid());
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(engine::PlatformBase::defaultDataFolder(), std::filesystem::path(pw->pw_dir) / ".local" / "share" / "PartsView");
    {
        ScopedEnv set("XDG_DATA_HOME", "/srv/data");
        EXPECT_EQ(engine::PlatformBase::defaultDataFolder(), std::filesystem::path("/srv/data/PartsView"));
    }
    std::string problem;
    EXPECT_FALSE(engine::PlatformBase::prepareDataFolder({}, problem));
    EXPECT_NE(problem.find("--data-dir"), std::string::npos) << problem;
}
