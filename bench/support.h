// What the benchmark programs share: the console report that keeps each benchmark's times,
// for the ratios the goals are stated in, a directory of the run's own, and a run with orbel15
// loaded.
#pragma once

#include "lisphost/apps/host.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// Keeps every repetition's time per iteration, wall-clock and processor time, so that a
// ratio is taken of medians: the machine may be shared, and one slow repetition should not
// decide it.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                std::string name = run.benchmark_name();
                wallRuns_[name].push_back(run.GetAdjustedRealTime());
                cpuRuns_[name].push_back(run.GetAdjustedCPUTime());
                times[name] = medianOf(wallRuns_[name]);
            }
        ConsoleReporter::ReportRuns(runs);
    }
    // The median wall-clock time of a benchmark's repetitions, in its unit; 0 when it did
    // not run.
    double wallMedian(const std::string& name) const { return medianIn(wallRuns_, name); }
    double cpuMedian(const std::string& name) const { return medianIn(cpuRuns_, name); }
    std::size_t repetitions(const std::string& name) const {
        auto it = wallRuns_.find(name);
        return it == wallRuns_.end() ? 0 : it->second.size();
    }
    // Prints "what: wall-clock ratio (goal), processor time ratio" on a line of its own;
    // nothing when either side did not run. Both benchmarks must report in the same unit.
    void printRatio(const char* what, const std::string& a, const std::string& b,
                    const char* goal = nullptr) const {
        double wa = wallMedian(a), wb = wallMedian(b), ca = cpuMedian(a), cb = cpuMedian(b);
        if (wa <= 0 || wb <= 0 || ca <= 0 || cb <= 0) return;
        std::printf("%s: %.2f%s%s%s; processor time %.2f (medians of %zu)\n", what, wa / wb,
                    goal ? " (goal " : "", goal ? goal : "", goal ? ")" : "", ca / cb,
                    std::min(repetitions(a), repetitions(b)));
    }
    std::map<std::string, double> times; // median wall-clock time per benchmark

  private:
    static double medianOf(std::vector<double> v) {
        if (v.empty()) return 0;
        std::sort(v.begin(), v.end());
        std::size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    static double medianIn(const std::map<std::string, std::vector<double>>& runs,
                           const std::string& name) {
        auto it = runs.find(name);
        return it == runs.end() ? 0 : medianOf(it->second);
    }
    std::map<std::string, std::vector<double>> wallRuns_, cpuRuns_;
};

// Benchmark's own flags, with five repetitions unless the command line asks otherwise, run in
// an order shuffled across the benchmarks, so that a change in a shared machine's load falls
// on the two sides of a ratio alike rather than on one of them.
inline void initializeWithRepetitions(int* argc, char** argv, int repetitions = 5) {
    static std::vector<char*> args;
    static std::string flag;
    static std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.assign(argv, argv + *argc);
    auto given = [&](const char* name) {
        return std::any_of(args.begin(), args.end(),
                           [&](const char* a) { return std::string(a).rfind(name, 0) == 0; });
    };
    if (!given("--benchmark_repetitions")) {
        flag = "--benchmark_repetitions=" + std::to_string(repetitions);
        args.push_back(flag.data());
    }
    if (!given("--benchmark_enable_random_interleaving")) args.push_back(interleave.data());
    int n = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&n, args.data());
    *argc = n;
}

// A directory of the run's own under the system's temporary directory, removed with
// everything in it when the run ends; empty when none could be made.
class BenchDir {
  public:
    explicit BenchDir(const std::string& name) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / ("orbel-" + name + ".XXXXXX")).string();
        if (::mkdtemp(pattern.data()))
            path_ = pattern;
        else
            std::perror("mkdtemp");
    }
    ~BenchDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    BenchDir(const BenchDir&) = delete;
    BenchDir& operator=(const BenchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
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
