// Directory listing: orb-%directory-files through the whole host path (argument chain,
// dispatch, search, result chain to Lisp values, and the list freed) beside a bare readdir
// loop and a bare loop of readdir plus one fstatat per entry (the work any listing with
// Windows attributes must do) over the same directories of 10,000 and 100,000 entries; the
// stand-in's search alone (FindFirstFileA, FindNextFileA) for information. Prints the ratios
// the listing is held to, of the medians of five repetitions: plug-in / bare readdir at
// 100,000 (goal <= 2.5), plug-in / bare readdir+fstatat at 100,000 (goal <= 1) and plug-in
// 100,000 / 10,000 (goal <= 12).
#include "bench/support.h"
#include "lisphost/apps/host.h"
#include "lisphost/lang/reader.h"
#include "platform/win32.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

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

void BM_ReaddirFstatat(benchmark::State& state) {
    int entries = static_cast<int>(state.range(0));
    std::string dir = dirOf(entries).string();
    for (auto _ : state) {
        DIR* d = ::opendir(dir.c_str());
        std::size_t count = 0;
        while (const dirent* e = ::readdir(d)) {
            struct stat st;
            if (::fstatat(::dirfd(d), e->d_name, &st, 0) == 0) ++count;
        }
        ::closedir(d);
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * entries);
}

void BM_FindFiles(benchmark::State& state) {
    int entries = static_cast<int>(state.range(0));
    std::string pattern = dirOf(entries).string() + "/*.*";
    for (auto _ : state) {
        win32::WIN32_FIND_DATAA data;
        win32::HANDLE search = win32::FindFirstFileA(pattern.c_str(), &data);
        std::size_t count = 0;
        if (search != win32::INVALID_HANDLE_VALUE) {
            do
                benchmark::DoNotOptimize(data.cFileName[count++ % 8]);
            while (win32::FindNextFileA(search, &data));
            win32::FindClose(search);
        }
        if (count != static_cast<std::size_t>(entries) + 2) {
            state.SkipWithError("wrong search");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * entries);
}

BENCHMARK(BM_Plugin)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Readdir)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaddirFstatat)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindFiles)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    initializeWithRepetitions(&argc, argv);
    BenchDir dir("listing");
    if (dir.path().empty()) return 1;
    benchRoot = dir.path();
    makeDirectories();
    RatioReporter reporter;
    bool ran = runWithDeliverable(reporter);
    if (!ran) return 1;

    reporter.printRatio("plug-in / bare readdir at 100,000 entries", "BM_Plugin/100000",
                        "BM_Readdir/100000", "<= 2.5");
    reporter.printRatio("plug-in / bare readdir+fstatat at 100,000 entries", "BM_Plugin/100000",
                        "BM_ReaddirFstatat/100000", "<= 1");
    reporter.printRatio("plug-in 100,000 / 10,000 entries", "BM_Plugin/100000", "BM_Plugin/10000",
                        "<= 12");
    reporter.printRatio("stand-in search alone / bare readdir at 100,000 entries",
                        "BM_FindFiles/100000", "BM_Readdir/100000");
    benchmark::Shutdown();
    return 0;
}
