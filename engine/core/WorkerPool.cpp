#include "engine/core/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>

namespace engine {

WorkerPool& WorkerPool::shared() {
    static WorkerPool pool(defaultSize());
    return pool;
}

std::size_t WorkerPool::defaultSize() {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return std::max<std::size_t>(1, cores - 1);
}

WorkerPool::WorkerPool(std::size_t size) : size_(std::max<std::size_t>(1, size)) {}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_)
        if (thread.joinable()) thread.join();
}

std::size_t WorkerPool::size() const {
    std::lock_guard lock(mutex_);
    return size_;
}

void WorkerPool::resize(std::size_t size) {
    {
        std::lock_guard lock(mutex_);
        size_ = std::max<std::size_t>(1, size);
        const std::size_t staying = running_ - leaving_;
        if (staying > size_) leaving_ += staying - size_;
        if (threads_.empty()) return;  // not started yet: the first task starts the new number
        startThreads();
    }
    wake_.notify_all();
}

// Under mutex_. Threads that left after a resize down are joined with the rest at the end.
void WorkerPool::startThreads() {
    while (running_ - leaving_ < size_) {
        if (leaving_ > 0) {
            --leaving_;  // one that was to leave stays instead
            continue;
        }
        ++running_;
        threads_.emplace_back([this] { work(); });
    }
}

void WorkerPool::submit(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
        if (threads_.empty()) startThreads();
    }
    wake_.notify_one();
}

void WorkerPool::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || leaving_ > 0 || !queue_.empty(); });
        if (stopping_) break;
        if (leaving_ > 0) {
            --leaving_;
            break;
        }
        std::function<void()> task = std::move(queue_.front());
        queue_.pop_front();
        ++busy_;
        lock.unlock();
        try {
            task();
        } catch (...) {
            // A task reports its own failures (BackgroundJob keeps the text); one that escapes
            // must not end the program's workers.
        }
        task = nullptr;  // what it held is freed outside the lock
        lock.lock();
        --busy_;
    }
    --running_;
}

std::size_t WorkerPool::threadCount() const {
    std::lock_guard lock(mutex_);
    return running_;
}

std::size_t WorkerPool::pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size() + busy_;
}

bool WorkerPool::waitIdle(std::chrono::milliseconds limit) const {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (pending() > 0) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

namespace {

// One parallel loop. Helpers hold it by a shared pointer: one that starts after the loop is
// over finds no index left and never touches the body, which may be gone by then.
struct Loop {
    std::size_t count = 0;
    const std::function<void(std::size_t)>* body = nullptr;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> active{0};  // threads inside the loop, the caller included
    std::mutex mutex;
    std::condition_variable over;
    std::exception_ptr failure;

    void run() {
        for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            try {
                (*body)(i);
            } catch (...) {
                std::lock_guard lock(mutex);
                if (!failure) failure = std::current_exception();
                next.store(count);
            }
        }
    }

    // A helper's whole part: enters, works, leaves; the last one out wakes the caller.
    void help() {
        active.fetch_add(1);
        run();
        if (active.fetch_sub(1) == 1) {
            std::lock_guard lock(mutex);
            over.notify_all();
        }
    }
};

}  // namespace

void WorkerPool::parallelFor(std::size_t count, const std::function<void(std::size_t)>& body, std::size_t maxHelpers) {
    if (count == 0) return;
    auto loop = std::make_shared<Loop>();
    loop->count = count;
    loop->body = &body;
    const std::size_t helpers = std::min({count - 1, size(), maxHelpers});
    loop->active.fetch_add(1);  // the caller
    for (std::size_t h = 0; h < helpers; ++h) submit([loop] { loop->help(); });
    loop->run();
    // Every index is handed out now; wait for the helpers still inside. One that enters from
    // here on finds nothing to do (the indices ran out before it counted itself in).
    loop->active.fetch_sub(1);
    {
        std::unique_lock lock(loop->mutex);
        loop->over.wait(lock, [&] { return loop->active.load() == 0; });
    }
    if (loop->failure) std::rethrow_exception(loop->failure);
}

}  // namespace engine
