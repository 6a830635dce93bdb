/*
 * Turns step times into counters.
 */
#include "bench/support/Timings.h"

#include <algorithm>

void Timings::report(benchmark::State& state, std::vector<double> times, const std::string& prefix) {
    if (times.empty()) return;
    std::sort(times.begin(), times.end());
    // An even count takes the upper middle: 3 of 1, 2, 3, 4.
    state.counters[prefix + "median_ms"] = times[times.size() / 2];
    state.counters[prefix + "worst_ms"] = times.back();
}
