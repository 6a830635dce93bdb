#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

// The engine's one set of worker threads: every background job (BackgroundJob), every helper
// of a parallel loop (reading a model, building collision shapes) and every transfer of a
// download runs on it, so that together they never hold more threads than the pool has.
// Sized from the cores (one left to the main thread). The threads start with the first task
// and are joined when the program ends.
class WorkerPool {
public:
    // The engine's pool.
    static WorkerPool& shared();
    // Cores minus the main thread, at least 1.
    static std::size_t defaultSize();

    explicit WorkerPool(std::size_t size);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    std::size_t size() const;
    // A new size: threads are added at once, surplus ones leave when they are idle (for tests
    // and for a platform that knows better than the core count).
    void resize(std::size_t size);

    // Runs the task on a worker, first come first served. Never waits. A task must not wait for
    // another queued task (parallelFor instead, which lends a hand).
    void submit(std::function<void()> task);

    static constexpr std::size_t kAllWorkers = static_cast<std::size_t>(-1);
    // Runs body(0) .. body(count - 1), on the calling thread and on up to `maxHelpers` workers
    // (0: the calling thread alone), and returns when every index has run. The caller works
    // through the indices itself, so it never waits on a busy pool: with no worker free it
    // simply does them all. The first exception a body throws stops the handing-out of further
    // indices and is thrown here once those already running are over.
    void parallelFor(std::size_t count, const std::function<void(std::size_t)>& body, std::size_t maxHelpers = kAllWorkers);

    // Worker threads now running (started and not yet left).
    std::size_t threadCount() const;
    // Tasks queued or running.
    std::size_t pending() const;
    // Waits, at most `limit`, until no task is queued or running (the engine's shutdown); true
    // when none is.
    bool waitIdle(std::chrono::milliseconds limit) const;

private:
    void startThreads();
    void work();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    std::vector<std::thread> threads_;
    std::size_t size_;
    std::size_t running_ = 0;  // worker threads alive
    std::size_t busy_ = 0;     // tasks being run
    std::size_t leaving_ = 0;  // threads asked to leave after a resize down
    bool stopping_ = false;
};

}  // namespace engine
