/*
 * Gives tests an engine without a window, temp folders that vanish with their owner, and a record
 * of the log. TestEngine builds the platform on its temp data folder first and the engine on top
 * of that platform, and takes them down in reverse.
 */
#include "tests/support/TestEngine.h"

#include <algorithm>
#include <fstream>
#include <random>

namespace testing_support {

// A file that cannot be opened yields no characters, so the result is empty without an error.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TempFolder::TempFolder() {
    std::random_device rd;
    // Two random numbers make a clash between test processes running side by side unlikely.
    path_ = std::filesystem::temp_directory_path() / ("partsview-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
    // With an error code remove_all() reports failure without throwing, which a destructor must
    // not do.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

LogCapture::LogCapture() {
    engine::Log::setEcho(false);
    // The callback uses this object, so the destructor has to remove the sink before the lines and
    // mutex go.
    sink_ = engine::Log::addSink([this](std::string_view l) {
        std::lock_guard lock(mutex_);
        lines_.emplace_back(l);
    });
}

LogCapture::~LogCapture() { engine::Log::removeSink(sink_); }

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

void LogCapture::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

// Takes no lock itself: count() does, and the mutex cannot be locked twice by one thread.
bool LogCapture::contains(const std::string& fragment) const { return count(fragment) > 0; }

std::size_t LogCapture::count(const std::string& fragment) const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(lines_.begin(), lines_.end(), [&](const std::string& l) {
        return l.find(fragment) != std::string::npos;
    }));
}

TestEngine::TestEngine() : TestEngine(std::filesystem::path()) {}

TestEngine::TestEngine(const std::filesystem::path& scenesFolder) : TestEngine(TestEngineOptions{scenesFolder, false}) {}

// The other constructors end here. The choice of scenes_ needs ownScenes_ to exist already, which
// its earlier declaration ensures.
TestEngine::TestEngine(const TestEngineOptions& options)
    : scenes_(options.scenesFolder.empty() ? ownScenes_.path() : options.scenesFolder) {
    engine::Log::setEcho(false);
    engine::PlatformOptions po;
    po.dataFolder = data_.path();
    po.useSystemKeyStore = false;
    po.offline = options.offline;
    platform_ = std::make_unique<engine::HeadlessPlatform>(po);
    engine::EngineOptions eo;
    eo.scenesFolder = scenes_;
    eo.fixedClock = true;
    engine_ = std::make_unique<engine::Engine>(*platform_, eo);
}

TestEngine::~TestEngine() {
    // The engine was built with a reference to the platform, so it goes first.
    engine_.reset();
    platform_.reset();
}

void TestEngine::writeScene(const std::string& name, const std::string& json) {
    // The temporary stream closes at the end of the statement, so the scene is on disk when this
    // returns.
    std::ofstream(scenes_ / (name + ".json")) << json;
}

void TestEngine::frames(int n) {
    for (int i = 0; i < n; ++i) engine_->runFrame();
}

}  // namespace testing_support
