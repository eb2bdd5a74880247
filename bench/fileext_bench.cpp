// Directory listing: orb-%directory-files through the whole host path (argument chain,
// dispatch, search, result chain to Lisp values) beside a bare readdir loop over the same
// directories of 10,000 and 100,000 entries. Prints the two ratios the listing is held to:
// plug-in / bare loop at 100,000 (goal <= 3) and plug-in 100,000 / 10,000 (goal <= 12).
#include "bench/support.h"
#include "lisphost/host.h"
#include "lisphost/reader.h"

#include <benchmark/benchmark.h>

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

const int sizes[] = {10000, 100000};

fs::path benchRoot;

fs::path dirOf(int entries) {
    return benchRoot / ("d" + std::to_string(entries));
}

void makeDirectories() {
    std::string pattern = (fs::temp_directory_path() / "orbel-listing.XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    benchRoot = pattern;
    for (int n : sizes) {
        fs::create_directory(dirOf(n));
        for (int i = 0; i < n; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "entry%06d.dat", i);
            std::ofstream(dirOf(n) / name);
        }
    }
}

void BM_Plugin(benchmark::State& state) {
    int entries = static_cast<int>(state.range(0));
    lisp::Value args = lisp::readAll("\"" + dirOf(entries).string() + "\"");
    lisp::Value fn = lisp::symbolValue("orb-%directory-files");
    const auto& ext = static_cast<const lisphost::ExtFunc&>(*fn);
    for (auto _ : state) {
        lisphost::CallResult r = lisphost::invoke(ext, args);
        benchmark::DoNotOptimize(r.value);
        if (lisp::listLength(r.value) != static_cast<std::size_t>(entries) + 2) {
            state.SkipWithError("wrong listing");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * entries);
}

void BM_Readdir(benchmark::State& state) {
    int entries = static_cast<int>(state.range(0));
    std::string dir = dirOf(entries).string();
    for (auto _ : state) {
        DIR* d = ::opendir(dir.c_str());
        std::size_t count = 0;
        while (const dirent* e = ::readdir(d)) {
            benchmark::DoNotOptimize(e->d_name[0]);
            ++count;
        }
        ::closedir(d);
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * entries);
}

BENCHMARK(BM_Plugin)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Readdir)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    makeDirectories();
    RatioReporter reporter;
    bool ran = runWithDeliverable(reporter);
    fs::remove_all(benchRoot);
    if (!ran) return 1;

    auto& t = reporter.times;
    double plugin10 = t["BM_Plugin/10000"], plugin100 = t["BM_Plugin/100000"];
    double bare100 = t["BM_Readdir/100000"];
    if (plugin10 > 0 && plugin100 > 0 && bare100 > 0) {
        std::printf("plug-in / bare readdir at 100,000 entries: %.2f (goal <= 3)\n",
                    plugin100 / bare100);
        std::printf("plug-in 100,000 / 10,000 entries:          %.2f (goal <= 12)\n",
                    plugin100 / plugin10);
    }
    benchmark::Shutdown();
    return 0;
}
