#pragma once

#include <map>
#include <string>

#include <benchmark/benchmark.h>

// The console report plus, at the end, each model's load time as a ratio to the baselines run
// under the same model name ("BM_Loader/Cratewise" beside "BM_TinyGltfParse/Cratewise", ...).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    std::map<std::string, std::map<std::string, double>> seconds_;  // model -> benchmark -> s
};
