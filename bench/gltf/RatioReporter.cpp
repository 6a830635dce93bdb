#include "RatioReporter.h"

#include <cstdio>

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        // With --benchmark_repetitions the median stands for the model; else the single run.
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        if (!median && (run.run_type != Run::RT_Iteration || run.iterations == 0 || run.repetitions > 1)) continue;
        const std::string name = run.run_name.function_name;
        const auto slash = name.find('/');
        if (slash == std::string::npos) continue;
        const std::string model = name.substr(slash + 1);
        seconds_[model][name.substr(0, slash)] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
}

void RatioReporter::Finalize() {
    ConsoleReporter::Finalize();
    std::printf("\n%-12s %12s %12s %12s %16s %16s\n", "model", "loader ms", "tinygltf ms", "assimp ms", "loader/tinygltf",
                "loader/assimp");
    for (const auto& [model, times] : seconds_) {
        auto get = [&](const char* key) {
            const auto it = times.find(key);
            return it == times.end() ? 0.0 : it->second;
        };
        const double loader = get("BM_Loader");
        if (loader == 0.0) continue;  // not a loading comparison (the refusals)
        const double tiny = get("BM_TinyGltfParse");
        const double assimp = get("BM_AssimpImport");
        std::printf("%-12s %12.2f %12.2f %12.2f %16.2f %16.2f\n", model.c_str(), loader * 1e3, tiny * 1e3, assimp * 1e3,
                    tiny > 0 ? loader / tiny : 0.0, assimp > 0 ? loader / assimp : 0.0);
    }
}
