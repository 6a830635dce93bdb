#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "app/main/KeptSession.h"
#include "engine/core/EngineModule.h"

// What the user has in hand, kept across the system killing the paused app: when the platform
// reports a pause, the basket's lines, the selected machine and the typed fields of the scene
// shown (never a password) go to "session.json" in the data folder, written atomically. The next
// start restores them, as phone apps do; a start after the user quit (a clean end of the run)
// finds no file and begins empty. Resuming without having been killed removes the file.
class SessionKeeper : public engine::EngineModule {
public:
    explicit SessionKeeper(std::filesystem::path dataFolder);

    static constexpr const char* kFileName = "session.json";

    void lifecycle(engine::LifecycleEvent event) override;
    void sceneLoaded() override;
    // The user ended the app: nothing is kept for the next start.
    void quit();

    // Writes the session now; false (with a log line) when the file cannot be written.
    bool save();
    // Reads the file a killed run left, if any; the lines go into the basket at the first scene
    // that holds it, the fields into their scene when it is shown.
    bool restore();

private:
    void applyPending();

    std::filesystem::path file_;
    std::optional<KeptSession> pending_;  // the read file's machine and basket, until applied
    std::map<std::string, std::map<std::string, std::string>> fields_;  // scene -> field -> text
};
