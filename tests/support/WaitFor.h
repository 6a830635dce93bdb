#pragma once

#include <chrono>
#include <thread>

namespace testing_support {

// Polls `done` until it holds or `limit` has passed; the last answer. For work on other threads
// whose end the test can only observe.
template <class Done>
bool waitFor(Done done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return done();
}

}  // namespace testing_support
