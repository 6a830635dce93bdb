/*
 * Folds each frame's buttons, touches and pointer position into one gesture record and decides at
 * the last release whether it was a tap. Each query updates the record first, so the order of
 * callers within a frame does not matter. Some caller has to ask in every frame, because a gap
 * drops both the gesture under way and the remembered tap.
 */
#include "app/camera/PointerGesture.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Platform.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/EventSystem.h"

using engine::Input;

namespace {

struct State {
    const void* engine = nullptr;  // the engine whose frames are tracked
    std::uint64_t trackedFrame = ~std::uint64_t(0);
    bool active = false;
    bool onUI = false;
    bool many = false;  // a second finger or another button joined
    glm::vec2 start{0.0f};
    double startTime = 0.0;
    float moved = 0.0f;
    std::optional<PointerGesture::Tap> tap;
    // The last tap, for the double tap.
    bool hadTap = false;
    glm::vec2 lastTapAt{0.0f};
    double lastTapTime = 0.0;
};

State& s() {
    static State state;
    return state;
}

// Touches that ended or were canceled can still be listed in this frame; counting them as held
// would delay the end of the gesture.
bool anyHeld() {
    const auto& in = Input::state();
    for (int b = 0; b < engine::InputState::kButtons; ++b)
        if (in.held[b]) return true;
    return !in.touches.empty() && std::any_of(in.touches.begin(), in.touches.end(), [](const engine::Touch& t) {
        return t.phase != engine::TouchPhase::Ended && t.phase != engine::TouchPhase::Canceled;
    });
}

}  // namespace

float PointerGesture::slopPixels() {
    // The scale is held at 1 or more: a density of 3 gives 30 pixels, one of 0.5 still gives 10.
    float scale = 1.0f;
    if (engine::Engine::exists()) scale = std::max(1.0f, engine::Engine::current().platform().dpiScale());
    return kSlopPoints * scale;
}

void PointerGesture::track() {
    State& st = s();
    const std::uint64_t frame = engine::Time::frameCount();
    const void* running = engine::Engine::exists() ? &engine::Engine::current() : nullptr;
    // Another engine, or frames skipped (a scene without the viewer): nothing carries over, so a
    // press never joins a gesture whose release went unseen.
    if (running != st.engine || frame != st.trackedFrame + 1) {
        // A repeated call in one frame also fails the "next frame" test above, so it is sorted out
        // here before the reset.
        if (st.trackedFrame == frame && running == st.engine) return;
        st = State{};
        st.engine = running;
    }
    st.trackedFrame = frame;
    st.tap.reset();
    const auto& in = Input::state();
    const glm::vec2 pointer = Input::mousePosition();
    const double now = engine::Time::time();

    const bool primaryDown = in.down[0];
    if (!st.active && (primaryDown || in.down[1] || in.down[2])) {
        st.active = true;
        st.onUI = engine::EventSystem::isPointerOverUI(0);
        st.many = !primaryDown;
        st.start = pointer;
        st.startTime = now;
        st.moved = 0.0f;
    } else if (st.active && (in.down[1] || in.down[2] || primaryDown)) {
        st.many = true;  // another button or finger joined
    }
    if (!st.active) return;
    // Catches two fingers that land in the same frame, where the branch above only began the
    // gesture.
    if (Input::touchCount() >= 2 || in.held[1] || in.held[2]) st.many = true;
    // Keeps the greatest distance, so a drag that returns to its start is still no tap.
    st.moved = std::max(st.moved, glm::distance(pointer, st.start));
    if (anyHeld()) return;

    // The gesture ended in this frame.
    st.active = false;
    // The tiny margin lets a press of exactly the limit pass despite rounding.
    const bool isTap = !st.onUI && !st.many && st.moved <= slopPixels() && now - st.startTime <= kTapSeconds + 1e-9 &&
                       !engine::EventSystem::isPointerOverUI(0);
    if (!isTap) {
        st.hadTap = false;
        return;
    }
    Tap t;
    t.position = pointer;
    // The pause runs from the first tap's release to the second's press: released at 1.00 s and
    // pressed at 1.25 s counts as a pair.
    t.second = st.hadTap && st.startTime - st.lastTapTime <= kDoubleTapSeconds + 1e-9 &&
               glm::distance(pointer, st.lastTapAt) <= slopPixels();
    st.tap = t;
    // A third quick tap starts a new pair.
    st.hadTap = !t.second;
    st.lastTapAt = pointer;
    st.lastTapTime = now;
}

bool PointerGesture::active() {
    track();
    return s().active;
}

bool PointerGesture::startedOnUI() {
    track();
    // The flag outlives its gesture until the next press, hence the check that one is active.
    return s().active && s().onUI;
}

std::optional<PointerGesture::Tap> PointerGesture::tap() {
    track();
    return s().tap;
}

void PointerGesture::reset() { s() = State{}; }
