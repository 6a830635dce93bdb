#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "engine/core/WorkerPool.h"

namespace engine {

// What a job's work sees of its job: whether the result is still wanted, and where to report
// how far it got (0..1), which the owner reads while it waits.
class JobControl {
public:
    bool cancelled() const { return cancelled_.load(std::memory_order_relaxed); }
    void setProgress(float fraction) { progress_.store(fraction, std::memory_order_relaxed); }
    float progress() const { return progress_.load(std::memory_order_relaxed); }

private:
    template <class T>
    friend class BackgroundJob;
    std::atomic<bool> cancelled_{false};
    std::atomic<float> progress_{0.0f};
};

// Background jobs that have not ended yet, including those whose owner let them go.
class BackgroundJobs {
public:
    static std::size_t running() { return running_.load(std::memory_order_acquire); }
    // Waits, at most `limit`, until no job runs (the engine's shutdown, so that no work
    // outlives what it uses); true when none does.
    static bool waitForAll(std::chrono::milliseconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (running() > 0) {
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

private:
    template <class T>
    friend class BackgroundJob;
    static inline std::atomic<std::size_t> running_{0};
};

// One piece of work on the engine's worker pool, its result handed back to the owner's thread,
// which asks ready() once per frame and then take()s it. The work must not touch scene objects
// or components (they belong to the main thread): it builds plain data.
//
// Dropping or cancelling an unfinished job never waits for it: the worker keeps what it needs
// (its work and the shared state), sees cancelled() if it looks, and its result is thrown away
// when it ends. A job cancelled before a worker took it up does not run at all.
template <class T>
class BackgroundJob {
public:
    BackgroundJob() = default;

    // work: T(JobControl&). An exception it throws ends the job with failed() and its text.
    template <class Work>
    explicit BackgroundJob(Work work, WorkerPool& pool = WorkerPool::shared()) : state_(std::make_shared<State>()) {
        BackgroundJobs::running_.fetch_add(1, std::memory_order_acq_rel);
        auto task = std::make_shared<Work>(std::move(work));
        pool.submit([state = state_, task]() mutable {
            {
                // Taken out here so that what the work holds is freed before the job counts as ended.
                std::shared_ptr<Work> job = std::move(task);
                std::optional<T> result;
                std::string error;
                if (!state->control.cancelled()) {
                    try {
                        result.emplace((*job)(state->control));
                    } catch (const std::exception& e) {
                        error = e.what();
                    } catch (...) {
                        error = "unknown error";
                    }
                }
                job.reset();
                {
                    std::lock_guard lock(state->mutex);
                    if (!state->control.cancelled()) {
                        if (result) state->result.emplace(std::move(*result));
                        state->error = std::move(error);
                    }
                    state->done = true;
                }
                // A result nobody wants goes with this task, not with the owner's frame.
                result.reset();
            }
            BackgroundJobs::running_.fetch_sub(1, std::memory_order_acq_rel);
        });
    }

    ~BackgroundJob() { cancel(); }
    BackgroundJob(BackgroundJob&& other) noexcept = default;
    BackgroundJob& operator=(BackgroundJob&& other) noexcept {
        if (this != &other) {
            cancel();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;

    bool valid() const { return state_ != nullptr; }
    // The work has ended (with a result or an error).
    bool ready() const {
        if (!state_) return false;
        std::lock_guard lock(state_->mutex);
        return state_->done;
    }
    float progress() const { return state_ ? state_->control.progress() : 0.0f; }
    bool failed() const { return ready() && !state_->result; }
    std::string errorText() const {
        if (!state_) return {};
        std::lock_guard lock(state_->mutex);
        return state_->error;
    }

    // The result, once ready() and not failed(); the job is then over (valid() is false).
    T take() {
        std::optional<T> out;
        {
            std::lock_guard lock(state_->mutex);
            out.emplace(std::move(*state_->result));
        }
        state_.reset();
        return std::move(*out);
    }

    // Drops the job: its result, when it comes, is thrown away. Never waits for the work.
    void cancel() {
        if (!state_) return;
        state_->control.cancelled_.store(true, std::memory_order_relaxed);
        state_.reset();
    }

private:
    struct State {
        JobControl control;
        mutable std::mutex mutex;
        bool done = false;
        std::optional<T> result;
        std::string error;
    };
    std::shared_ptr<State> state_;
};

}  // namespace engine
