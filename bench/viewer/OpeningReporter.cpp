/*
 * Passes each batch of runs on to the normal console output while gathering figures per model,
 * then prints one summary row per model after the last batch. ReportRuns fills models_ and
 * Finalize reads it, so the ratios don't depend on whether the anchor or the openings ran first.
 */
#include "OpeningReporter.h"

#include <algorithm>
#include <cstdio>

#include "bench/support/SideBySideRun.h"

void OpeningReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        const auto side = sideBySideRun(run);
        if (!side) continue;
        const std::string& name = side->function;
        // The first run seen for a model creates its row with zeros; later runs fill in the rest.
        Figures& f = models_[side->model];
        const double seconds = side->seconds;
        // A counter the run didn't set reads as 0, which leaves the maxima below unchanged.
        auto counter = [&](const char* key) {
            const auto it = run.counters.find(key);
            return it == run.counters.end() ? 0.0 : static_cast<double>(it->second);
        };
        if (name.rfind("BM_Anchor", 0) == 0) {
            f.anchor = seconds;
            f.download = counter("download_ms");
            f.parse = counter("parse_ms");
        } else if (name.rfind("BM_Opening", 0) == 0) {
            (name.rfind("BM_OpeningAt60Hz", 0) == 0 ? f.paced : f.opening) = seconds;
            // Paced and unpaced runs both reach this branch, so the worst frame of either is kept.
            f.longestFrame = std::max(f.longestFrame, counter("longest_frame_ms"));
            f.longestFrameCpu = std::max(f.longestFrameCpu, counter("longest_frame_cpu_ms"));
            f.longestLoadingFrame = std::max(f.longestLoadingFrame, counter("longest_loading_frame_ms"));
        }
    }
}

void OpeningReporter::Finalize() {
    ConsoleReporter::Finalize();
    std::printf("\n%-6s %8s %8s %9s %10s %6s %8s %6s %26s %14s\n", "model", "curl ms", "tiny ms", "anchor ms", "opening ms",
                "ratio", "60 Hz ms", "ratio", "longest frame ms (cpu)", "before viewer");
    for (const auto& [model, f] : models_) {
        // Without an anchor time the ratio prints as 0.00 instead of dividing by zero; an anchor
        // of 2 s and an opening of 3 s give 1.50.
        auto ratio = [&](double t) { return f.anchor > 0 ? t / f.anchor : 0.0; };
        // Run times are held in seconds and scaled here, while the counters are already in
        // milliseconds.
        std::printf("%-6s %8.1f %8.1f %9.1f %10.1f %6.2f %8.1f %6.2f %17.1f (%6.1f) %14.1f\n", model.c_str(), f.download, f.parse,
                    f.anchor * 1e3, f.opening * 1e3, ratio(f.opening), f.paced * 1e3, ratio(f.paced), f.longestFrame,
                    f.longestFrameCpu, f.longestLoadingFrame);
    }
}
