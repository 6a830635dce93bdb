#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace server {

// The server's connection workers: a thread per connection being served, made when a connection
// finds no free worker and ended after a spell without work, up to a limit (the connection
// limit; more connections wait their turn). Unlike the library's pool, whose threads all exist
// from the start, an idle server holds a few threads, while a burst of silent or slow clients
// cannot take every worker from the real ones.
class WorkerPool : public httplib::TaskQueue {
public:
    explicit WorkerPool(std::size_t maxThreads, std::chrono::seconds idleExit = std::chrono::seconds(30));
    ~WorkerPool() override;
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void enqueue(std::function<void()> job) override;
    // Runs what is queued, then waits for every thread to end.
    void shutdown() override;

private:
    void work();

    const std::size_t maxThreads_;
    const std::chrono::seconds idleExit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable ended_;
    std::deque<std::function<void()>> jobs_;
    std::size_t threads_ = 0;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

}  // namespace server
