#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Platform.h"
#include "engine/platform/FloatSettings.h"
#include "engine/platform/SecretStore.h"

namespace engine {

struct PlatformOptions {
    std::filesystem::path dataFolder;  // empty: the per-user default (see defaultDataFolder)
    bool offline = false;              // report the network as unreachable whatever it is
    bool useSystemKeyStore = true;     // false: keep the credential key in a user-only file
    PlatformFamily family = PlatformFamily::Desktop;
};

// The services both backends share: data folder, settings store, secrets, device facts,
// reachability, the quit request and the orientation state.
class PlatformBase : public Platform {
public:
    explicit PlatformBase(const PlatformOptions& options);

    // $XDG_DATA_HOME/PartsView, else ~/.local/share/PartsView ($HOME, else the account's home
    // in the user database); empty when there is no home at all (never a shared temp folder,
    // which another user could have prepared).
    static std::filesystem::path defaultDataFolder();
    // The folder of the running program's file; the working folder when the system cannot say.
    static std::filesystem::path programFolder();
    // Makes the folder private to the user when it creates it (an existing folder keeps its
    // mode: it may be a place the user chose to share); false with the reason when the folder is
    // no directory or belongs to another user, whose files the app must not take for its own.
    static bool prepareDataFolder(const std::filesystem::path& folder, std::string& problem);

    void requestQuit() override { quit_ = true; }
    bool quitRequested() const override { return quit_; }
    PlatformFamily family() const override { return options_.family; }
    bool networkReachable() const override;
    DeviceFacts deviceFacts() const override;
    const std::filesystem::path& dataFolder() const override { return dataFolder_; }
    SecretStore& secrets() override { return *secrets_; }
    FloatSettings& settings() override { return *settings_; }
    Orientation orientation() const override { return orientation_; }

protected:
    PlatformOptions options_;
    std::filesystem::path dataFolder_;
    std::unique_ptr<SecretStore> secrets_;
    std::unique_ptr<FloatSettings> settings_;
    Orientation orientation_ = Orientation::Portrait;
    bool quit_ = false;
};

}  // namespace engine
