/*
 * Runs queued jobs on detached threads that share one mutex: enqueue starts or wakes a worker,
 * work takes jobs in order and releases the lock while each runs, and shutdown waits until the
 * thread count is zero.
 */
#include "server/src/WorkerPool.h"

#include <thread>

namespace server {

WorkerPool::WorkerPool(std::size_t maxThreads, std::chrono::seconds idleExit) : maxThreads_(maxThreads), idleExit_(idleExit) {}

WorkerPool::~WorkerPool() { shutdown(); }

void WorkerPool::enqueue(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    // Every waiting job needs a free thread; make one while under the limit.
    if (jobs_.size() > idle_ && threads_ < maxThreads_) {
        // Counted before the thread runs, so shutdown cannot see zero while one is starting.
        ++threads_;
        std::thread([this] { work(); }).detach();
    }
    wake_.notify_one();
}

void WorkerPool::shutdown() {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    wake_.notify_all();
    ended_.wait(lock, [this] { return threads_ == 0; });
}

void WorkerPool::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (jobs_.empty()) {
            // Looked at only when the queue is empty, so jobs queued before the stop still run.
            if (stopping_) break;
            ++idle_;
            const bool woken = wake_.wait_for(lock, idleExit_, [this] { return !jobs_.empty() || stopping_; });
            --idle_;
            if (!woken) break;  // a spell without work: this thread goes
            continue;
        }
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        job();
        lock.lock();
    }
    --threads_;
    ended_.notify_all();
}

}  // namespace server
