#pragma once

#include <optional>
#include <string>

#include <benchmark/benchmark.h>

// The run of a side-by-side benchmark named FUNCTION/MODEL that stands for its model: the median
// with --benchmark_repetitions, else the single run; none for the other aggregates.
struct SideBySideRun {
    std::string function;
    std::string model;
    double seconds = 0.0;
};

inline std::optional<SideBySideRun> sideBySideRun(const benchmark::BenchmarkReporter::Run& run) {
    using Run = benchmark::BenchmarkReporter::Run;
    const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    if (!median && (run.run_type != Run::RT_Iteration || run.iterations == 0 || run.repetitions > 1)) return std::nullopt;
    const std::string name = run.run_name.function_name;
    const auto slash = name.find('/');
    if (slash == std::string::npos) return std::nullopt;
    return SideBySideRun{name.substr(0, slash), name.substr(slash + 1),
                         run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit)};
}
