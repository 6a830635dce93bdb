#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "app/core/AppConfig.h"
#include "engine/core/Log.h"
#include "tests/support/ServerProcess.h"

namespace testing_support {

// One reference back end for a whole test program, with the app pointed at it. The app reads
// its back-end address once per process, so every test of the program shares this server.
class AppBackendEnvironment : public ::testing::Environment {
public:
    static ServerProcess& server() { return *current_; }

    void SetUp() override {
        engine::Log::setEcho(false);
        server_ = std::make_unique<ServerProcess>();
        current_ = server_.get();
        AppConfig::current().backendUrl = server_->origin();
        AppConfig::current().caFile = server_->caFile().string();
    }
    void TearDown() override {
        current_ = nullptr;
        server_.reset();
    }

private:
    static inline ServerProcess* current_ = nullptr;
    std::unique_ptr<ServerProcess> server_;
};

}  // namespace testing_support
