#include "engine/core/BackgroundJob.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

#include "tests/support/WaitFor.h"

using engine::BackgroundJob;
using engine::BackgroundJobs;
using engine::JobControl;
using testing_support::waitFor;

namespace {

// Counts its live copies, so a test sees where a result ends.
struct Tracked {
    explicit Tracked(std::atomic<int>& counter) : live(&counter) { ++counter; }
    // A move counts up as well, because the moved-from object still runs its destructor and counts
    // down. The counter is zero only when every instance is gone.
    Tracked(Tracked&& other) noexcept : live(other.live) { ++*live; }
    Tracked& operator=(Tracked&&) = delete;
    ~Tracked() { --*live; }
    std::atomic<int>* live;
};

}  // namespace

TEST(BackgroundJob, HandsItsResultAndProgressToTheOwner) {
    std::promise<void> go;
    // Shared, because the lambda captures it by copy and a plain std::future can't be copied.
    auto started = go.get_future().share();
    BackgroundJob<std::string> job([started](JobControl& control) {
        control.setProgress(0.5f);
        started.wait();
        return std::string("made off the main thread");
    });
    EXPECT_TRUE(waitFor([&] { return job.progress() == 0.5f; }));
    // Certain, not a matter of luck: the work can't end before go is set.
    EXPECT_FALSE(job.ready());
    go.set_value();
    ASSERT_TRUE(waitFor([&] { return job.ready(); }));
    EXPECT_FALSE(job.failed());
    EXPECT_EQ(job.take(), "made off the main thread");
    // take() moves the job on to empty, so its result can be taken once.
    EXPECT_FALSE(job.valid());
}

TEST(BackgroundJob, AnErrorOfTheWorkEndsTheJobAsFailedWithItsText) {
    // The return type is spelled out because a body that only throws would be deduced as void, not
    // int.
    BackgroundJob<int> job([](JobControl&) -> int { throw std::runtime_error("the bytes are no model"); });
    ASSERT_TRUE(waitFor([&] { return job.ready(); }));
    EXPECT_TRUE(job.failed());
    EXPECT_EQ(job.errorText(), "the bytes are no model");
}

// The owner leaving (the viewer closed mid-load) must not wait for the work, and the result
// that comes later is freed by the worker, not kept or leaked.
TEST(BackgroundJob, ACancelledJobIsNotWaitedForAndItsLateResultIsDropped) {
    std::atomic<int> live{0};
    std::promise<void> go;
    auto release = go.get_future().share();
    std::atomic<bool> sawCancel{false};
    std::atomic<bool> started{false};
    {
        BackgroundJob<Tracked> job([&live, &sawCancel, &started, release](JobControl& control) {
            started = true;
            release.wait();
            sawCancel = control.cancelled();
            return Tracked(live);
        });
        EXPECT_EQ(BackgroundJobs::running(), 1u);
        ASSERT_TRUE(waitFor([&] { return started.load(); }));
        job.cancel();  // returns although the work is blocked
        EXPECT_FALSE(job.valid());
    }
    go.set_value();
    ASSERT_TRUE(waitFor([] { return BackgroundJobs::running() == 0; }));
    EXPECT_TRUE(sawCancel);
    EXPECT_EQ(live, 0);
}
