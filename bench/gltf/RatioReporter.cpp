/*
 * Prints the usual console output and collects times on the way, then ends with one line per model
 * comparing the loaders. Runs arrive in batches through ReportRuns, so the table has to wait for
 * Finalize.
 */
#include "RatioReporter.h"

#include <cstdio>

#include "bench/support/SideBySideRun.h"

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        // Runs that yield no model and function are passed over; a repeated pair keeps its latest
        // time.
        if (const auto side = sideBySideRun(run)) seconds_[side->model][side->function] = side->seconds;
    }
}

void RatioReporter::Finalize() {
    ConsoleReporter::Finalize();
    std::printf("\n%-12s %10s %12s %10s %12s %16s %14s %13s\n", "model", "loader ms", "tinygltf ms", "cgltf ms", "assimp ms",
                "loader/tinygltf", "loader/cgltf", "loader/assimp");
    for (const auto& [model, times] : seconds_) {
        auto get = [&](const char* key) {
            const auto it = times.find(key);
            // Zero marks a time that was not measured, and the ratios below then print 0 instead
            // of dividing by it.
            return it == times.end() ? 0.0 : it->second;
        };
        const double loader = get("BM_Loader");
        if (loader == 0.0) continue;  // not a loading comparison (the refusals)
        const double tiny = get("BM_TinyGltfParse");
        const double assimp = get("BM_AssimpImport");
        const double cgltf = get("BM_CgltfUnpacked");  // 0 without the anchor's header
        std::printf("%-12s %10.2f %12.2f %10.2f %12.2f %16.2f %14.2f %13.2f\n", model.c_str(), loader * 1e3, tiny * 1e3, cgltf * 1e3,
                    assimp * 1e3, tiny > 0 ? loader / tiny : 0.0, cgltf > 0 ? loader / cgltf : 0.0, assimp > 0 ? loader / assimp : 0.0);
    }
}
