#pragma once

#include <map>
#include <string>

#include <benchmark/benchmark.h>

// The console report plus, at the end, each model's opening time as a ratio to its anchor run
// under the same model name ("BM_Opening/Gen2M" and "BM_OpeningAt60Hz/Gen2M" beside
// "BM_Anchor/Gen2M"), with the longest frame the openings had.
class OpeningReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    struct Figures {
        double anchor = 0.0;           // curl's download + tinygltf's parse, s
        double opening = 0.0;
        double paced = 0.0;
        double download = 0.0;
        double parse = 0.0;            // tinygltf's, ms
        double cgltf = 0.0;            // cgltf's unpacked parse, ms (0: no anchor header)
        double longestFrame = 0.0;     // wall time, either way of pacing
        double longestFrameCpu = 0.0;  // the main thread's own time
        double longestLoadingFrame = 0.0;  // before the viewer controller's first frame
    };
    std::map<std::string, Figures> models_;
};
