#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/headless/HeadlessPlatform.h"

namespace testing_support {

// The whole content of a file ("" when it cannot be read).
std::string readFile(const std::filesystem::path& path);

// A fresh data folder under the system's temp folder, removed afterwards.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Collects the log lines written while it lives, from any thread (workers log too).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    std::vector<std::string> lines() const;
    bool contains(const std::string& fragment) const;
    std::size_t count(const std::string& fragment) const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    int sink_;
};

struct TestEngineOptions {
    std::filesystem::path scenesFolder;  // empty: a folder of its own
    bool offline = false;                // the platform reports the network as unreachable
};

// An engine on the headless platform with a fake clock (1/60 s a frame), a temp data folder,
// and a scenes folder of its own for scene files written by the test.
class TestEngine {
public:
    TestEngine();
    explicit TestEngine(const std::filesystem::path& scenesFolder);
    explicit TestEngine(const TestEngineOptions& options);
    ~TestEngine();

    engine::Engine& engine() { return *engine_; }
    engine::HeadlessPlatform& platform() { return *platform_; }
    const std::filesystem::path& dataFolder() const { return data_.path(); }
    const std::filesystem::path& scenesFolder() const { return scenes_; }

    void writeScene(const std::string& name, const std::string& json);
    void frames(int n = 1);

private:
    TempFolder data_;
    TempFolder ownScenes_;
    std::filesystem::path scenes_;
    std::unique_ptr<engine::HeadlessPlatform> platform_;
    std::unique_ptr<engine::Engine> engine_;
};

}  // namespace testing_support
