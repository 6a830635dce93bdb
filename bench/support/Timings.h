#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

// The times of the steps a bench measured one by one, reported as counters beside the
// benchmark's own mean: the median and the worst (the one a user notices).
class Timings {
public:
    using Clock = std::chrono::steady_clock;

    static double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

    // `prefix` + "median_ms" and `prefix` + "worst_ms"; nothing when no step was timed.
    static void report(benchmark::State& state, std::vector<double> times, const std::string& prefix = "");
};
