/*
 * Collects benchmark runs into one record per model and prints them as a table below the usual
 * console output. ReportRuns fills models_ as results arrive, and Finalize reads it once they are
 * all in. Ratios wait until then, so anchor and opening runs may come in either order.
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
        // Creates a zeroed record on first sight, so a model lacking its anchor still gets a row.
        Figures& f = models_[side->model];
        const double seconds = side->seconds;
        auto counter = [&](const char* key) {
            const auto it = run.counters.find(key);
            return it == run.counters.end() ? 0.0 : static_cast<double>(it->second);
        };
        if (name.rfind("BM_Anchor", 0) == 0) {
            f.download = counter("download_ms");
            f.parse = counter("parse_ms");
            f.cgltf = counter("cgltf_ms");
            // Milliseconds to seconds, the unit of the opening times: 300 + 200 gives 0.5.
            f.anchor = (f.download + f.parse) / 1e3;
            (void)seconds;
        } else if (name.rfind("BM_Opening", 0) == 0) {
            (name.rfind("BM_OpeningAt60Hz", 0) == 0 ? f.paced : f.opening) = seconds;
            // Peaks span both pacings and repeated runs, whereas the times above keep the last
            // run's value; an absent counter reads 0 and changes nothing.
            f.longestFrame = std::max(f.longestFrame, counter("longest_frame_ms"));
            f.longestFrameCpu = std::max(f.longestFrameCpu, counter("longest_frame_cpu_ms"));
            f.longestLoadingFrame = std::max(f.longestLoadingFrame, counter("longest_loading_frame_ms"));
        }
    }
}

void OpeningReporter::Finalize() {
    ConsoleReporter::Finalize();
    std::printf("\n%-6s %8s %8s %8s %9s %10s %6s %11s %8s %6s %26s %14s\n", "model", "curl ms", "tiny ms", "cgltf ms", "anchor ms",
                "opening ms", "ratio", "/ curl+cgltf", "60 Hz ms", "ratio", "longest frame ms (cpu)", "before viewer");
    for (const auto& [model, f] : models_) {
        // With a 0.5 s anchor, a 0.6 s opening gives 1.20; no anchor prints 0.
        auto ratio = [&](double t) { return f.anchor > 0 ? t / f.anchor : 0.0; };
        const double cgltfAnchor = f.cgltf > 0 ? (f.download + f.cgltf) / 1e3 : 0.0;  // 0 without the anchor's header
        std::printf("%-6s %8.1f %8.1f %8.1f %9.1f %10.1f %6.2f %11.2f %8.1f %6.2f %17.1f (%6.1f) %14.1f\n", model.c_str(), f.download,
                    f.parse, f.cgltf, f.anchor * 1e3, f.opening * 1e3, ratio(f.opening), cgltfAnchor > 0 ? f.opening / cgltfAnchor : 0.0,
                    f.paced * 1e3, ratio(f.paced), f.longestFrame, f.longestFrameCpu, f.longestLoadingFrame);
    }
}
