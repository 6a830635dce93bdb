#include "engine/core/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/core/BackgroundJob.h"
#include "tests/support/WaitFor.h"

using engine::WorkerPool;
using testing_support::waitFor;

// Every index runs once, on no more threads than the caller and the pool (or the given cap) have.
TEST(WorkerPool, ParallelForRunsEveryIndexOnceWithinItsThreads) {
    struct Case {
        std::size_t poolSize, maxHelpers, count, threadsAtMost;
    };
    const Case cases[] = {
        {3, WorkerPool::kAllWorkers, 2000, 4},
        {3, 1, 2000, 2},
        {3, 0, 500, 1},
        {2, WorkerPool::kAllWorkers, 1, 1},
        {2, WorkerPool::kAllWorkers, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "pool " << c.poolSize << ", helpers " << c.maxHelpers << ", count " << c.count);
        WorkerPool pool(c.poolSize);
        std::vector<std::atomic<int>> runs(c.count);
        std::mutex mutex;
        std::set<std::thread::id> threads;
        pool.parallelFor(
            c.count,
            [&](std::size_t i) {
                ++runs[i];
                std::lock_guard lock(mutex);
                threads.insert(std::this_thread::get_id());
                // Long enough that helpers get a share.
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            },
            c.maxHelpers);
        for (std::size_t i = 0; i < c.count; ++i) ASSERT_EQ(runs[i], 1) << "index " << i;
        EXPECT_LE(threads.size(), c.threadsAtMost);
        EXPECT_LE(pool.threadCount(), c.poolSize);
    }
}

TEST(WorkerPool, AFailingIndexStopsTheLoopAndIsThrownToTheCaller) {
    WorkerPool pool(3);
    std::atomic<int> ran{0};
    EXPECT_THROW(pool.parallelFor(100000,
                                  [&](std::size_t i) {
                                      ++ran;
                                      if (i == 10) throw std::runtime_error("bad mesh");
                                  }),
                 std::runtime_error);
    EXPECT_LT(ran.load(), 100000) << "no index is handed out after the failure";
}

// A loop inside a job of a pool whose only worker is that job: the caller does every index
// itself rather than wait for a worker that never comes free.
TEST(WorkerPool, ALoopInsideTheOnlyWorkerDoesItsWorkItself) {
    WorkerPool pool(1);
    std::promise<std::size_t> sum;
    pool.submit([&] {
        std::atomic<std::size_t> total{0};
        pool.parallelFor(1000, [&](std::size_t i) { total += i; });
        sum.set_value(total);
    });
    auto result = sum.get_future();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(result.get(), 999u * 1000u / 2u);
}

// Jobs queue behind a busy pool; one dropped before a worker took it up never runs, and the
// drop does not wait for the worker.
TEST(WorkerPool, AJobDroppedWhileQueuedNeverRuns) {
    WorkerPool pool(1);
    std::promise<void> go;
    auto release = go.get_future().share();
    engine::BackgroundJob<int> blocker([release](engine::JobControl&) {
        release.wait();
        return 1;
    }, pool);
    std::atomic<bool> ran{false};
    {
        engine::BackgroundJob<int> queued([&ran](engine::JobControl&) {
            ran = true;
            return 2;
        }, pool);
        EXPECT_EQ(pool.pending(), 2u);
    }
    go.set_value();
    ASSERT_TRUE(waitFor([&] { return blocker.ready(); }));
    EXPECT_EQ(blocker.take(), 1);
    ASSERT_TRUE(pool.waitIdle(std::chrono::seconds(10)));
    EXPECT_FALSE(ran);
}

TEST(WorkerPool, ResizingChangesHowManyThreadsRun) {
    WorkerPool pool(4);
    pool.parallelFor(400, [](std::size_t) { std::this_thread::sleep_for(std::chrono::microseconds(50)); });
    EXPECT_EQ(pool.threadCount(), 4u);
    pool.resize(1);
    EXPECT_TRUE(waitFor([&] { return pool.threadCount() == 1; }));
    pool.resize(3);
    EXPECT_EQ(pool.threadCount(), 3u);
    EXPECT_GE(WorkerPool::defaultSize(), 1u);
}
