#include "OpeningReporter.h"

#include <cstdio>

void OpeningReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        // With --benchmark_repetitions the median stands for the model; else the single run.
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        if (!median && (run.run_type != Run::RT_Iteration || run.iterations == 0 || run.repetitions > 1)) continue;
        const std::string name = run.run_name.function_name;
        const auto slash = name.find('/');
        if (slash == std::string::npos) continue;
        Figures& f = models_[name.substr(slash + 1)];
        const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        auto counter = [&](const char* key) {
            const auto it = run.counters.find(key);
            return it == run.counters.end() ? 0.0 : static_cast<double>(it->second);
        };
        if (name.rfind("BM_Anchor", 0) == 0) {
            f.anchor = seconds;
            f.download = counter("download_ms");
            f.parse = counter("parse_ms");
        } else if (name.rfind("BM_Opening", 0) == 0) {
            f.opening = seconds;
            f.longestFrame = counter("longest_frame_ms");
        }
    }
}

void OpeningReporter::Finalize() {
    ConsoleReporter::Finalize();
    std::printf("\n%-8s %12s %12s %12s %12s %14s %16s\n", "model", "curl ms", "tinygltf ms", "anchor ms", "opening ms",
                "opening/anchor", "longest frame ms");
    for (const auto& [model, f] : models_)
        std::printf("%-8s %12.1f %12.1f %12.1f %12.1f %14.2f %16.1f\n", model.c_str(), f.download, f.parse, f.anchor * 1e3,
                    f.opening * 1e3, f.anchor > 0 ? f.opening / f.anchor : 0.0, f.longestFrame);
}
