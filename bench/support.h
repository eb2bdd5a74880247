// What the benchmark programs share: the console report that keeps each benchmark's time per
// iteration, for the ratios the goals are stated in, and a run with orbel15 loaded.
#pragma once

#include "lisphost/host.h"

#include <benchmark/benchmark.h>

#include <cstdio>

#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

// Loads orbel15 from the build tree, runs the benchmarks with the reporter and unloads it;
// false when the deliverable cannot be loaded.
inline bool runWithDeliverable(RatioReporter& reporter) {
    std::string error;
    lisphost::App* app = lisphost::loadApp(std::string(ORBEL_BIN_DIR) + "/orbel15.arx", &error);
    if (!app) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);
    lisphost::unloadApp(app);
    return true;
}
