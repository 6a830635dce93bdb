/*
 * Lets a coroutine run in steps: each co_await only notes its wait in the promise and suspends,
 * and whoever calls resume() decides when that wait is over.
 */
#include "engine/core/Routine.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

std::suspend_always Routine::promise_type::await_transform(WaitSeconds w) {
    wait = WaitKind::Seconds;
    // At engine time 2.0 a wait of 0.1 is over at 2.1.
    until = Time::time() + w.seconds;
    return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitFrame) {
    wait = WaitKind::Frame;
    afterFrame = Time::frameCount();
    return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitEndOfFrame) {
    wait = WaitKind::EndOfFrame;
    return {};
}

void Routine::resume() {
    if (done()) return;
    handle_.promise().wait = WaitKind::None;
    handle_.resume();
    // The promise caught what escaped the body, which also finished the coroutine; rethrowing is
    // the way to read its message.
    if (handle_.done() && handle_.promise().error) {
        try {
            std::rethrow_exception(handle_.promise().error);
        } catch (const std::exception& e) {
            Log::line(std::string("[Routine] Ended by an error: ") + e.what());
        } catch (...) {
            Log::line("[Routine] Ended by an unknown error.");
        }
        handle_.promise().error = nullptr;
    }
}

}  // namespace engine
