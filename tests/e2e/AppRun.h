#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/ServerProcess.h"

// Runs the partsview program headless against a reference back end, with a data folder that
// lives across runs (as a device's does), and a script. `origin`: where the app reaches the
// back end when not at the server itself (a balancer in front of it); empty: the server.
class AppRun {
public:
    AppRun(const testing_support::ServerProcess& server, std::filesystem::path dataDir, std::string origin = {})
        : server_(server), data_(std::move(dataDir)), origin_(origin.empty() ? server.origin() : std::move(origin)) {}

    testing_support::ProcessResult script(const std::string& text, std::vector<std::string> extra = {},
                                          const std::string& scene = "Login",
                                          const testing_support::ChildLimits& limits = {}) const {
        auto file = data_.parent_path() / "script.txt";
        std::ofstream(file) << text;
        std::vector<std::string> argv = {PARTSVIEW_BINARY, "--headless", "--data-dir", data_.string(),
                                         "--backend", origin_, "--dashboard", origin_,
                                         "--demo-bundles", origin_, "--ca-file", server_.caFile().string(),
                                         "--scene", scene, "--script", file.string()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        // Mesa's software GL keeps allocations in a driver it unloads at exit, where the leak
        // checker of the sanitizer build can no longer name (or suppress) them.
        const bool renders = std::find(extra.begin(), extra.end(), "--offscreen") != extra.end();
        std::vector<std::string> env;
        if (renders) env.push_back("LSAN_OPTIONS=detect_leaks=0");
        // Generous: the sanitizer build drawing with the software GL on a loaded machine took over
        // two minutes for a script of a few seconds; a run that hangs still ends within the suite's limit.
        return testing_support::runProcess(argv, std::chrono::seconds(300), env, limits);
    }

    const std::filesystem::path& data() const { return data_; }
    bool has(const std::string& file) const { return std::filesystem::exists(data_ / file); }
    std::string raw(const std::string& file) const {
        std::ifstream in(data_ / file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string value(const std::string& file) const {
        std::ifstream in(data_ / file);
        std::string stamp, v;
        std::getline(in, stamp);
        std::getline(in, v);
        return v;
    }

private:
    const testing_support::ServerProcess& server_;
    std::filesystem::path data_;
    std::string origin_;
};
