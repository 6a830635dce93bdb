#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace engine {

// Waits a routine can make (co_await one of these inside a Routine).
struct WaitSeconds {
    double seconds;
};
struct WaitFrame {};       // resumes in the next frame's routine step
struct WaitEndOfFrame {};  // resumes at the end of this frame, after drawing

// A routine that runs across frames, written as a C++ coroutine:
//     Routine Login::delayed() { co_await WaitSeconds{0.1}; ... }
// Started with Component::startRoutine, which runs it at once up to its first wait; the frame
// loop resumes it when the wait is over. It ends with its component.
class Routine {
public:
    enum class WaitKind { None, Seconds, Frame, EndOfFrame };

    struct promise_type {
        WaitKind wait = WaitKind::None;
        double until = 0.0;             // for Seconds: engine time to resume at
        std::uint64_t afterFrame = 0;   // for Frame: resume in a frame later than this
        std::exception_ptr error;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        std::suspend_always await_transform(WaitSeconds w);
        std::suspend_always await_transform(WaitFrame);
        std::suspend_always await_transform(WaitEndOfFrame);
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { destroy(); }

    bool valid() const { return static_cast<bool>(handle_); }
    bool done() const { return !handle_ || handle_.done(); }
    promise_type& promise() const { return handle_.promise(); }
    // Resumes once; an error thrown inside the routine is logged and ends it.
    void resume();

private:
    void destroy() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

}  // namespace engine
