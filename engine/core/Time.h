#pragma once

#include <cstdint>

namespace engine {

// Frame time, read by components. Written only by the frame loop (Engine).
class Time {
public:
    static double time() { return time_; }             // seconds since the engine started
    static float deltaTime() { return static_cast<float>(inFixedStep_ ? fixedDeltaTime_ : deltaTime_); }
    static float fixedDeltaTime() { return static_cast<float>(fixedDeltaTime_); }
    static std::uint64_t frameCount() { return frameCount_; }
    static bool inFixedStep() { return inFixedStep_; }

private:
    friend class Engine;
    static inline double time_ = 0.0;
    static inline double deltaTime_ = 0.0;
    static inline double fixedDeltaTime_ = 0.02;
    static inline std::uint64_t frameCount_ = 0;
    static inline bool inFixedStep_ = false;
};

}  // namespace engine
