// Unbuffered writing: 100,000 single bytes with binio-fputc through the whole host path
// (argument chain, the registered handler called directly, argument cursor, handle test,
// write) beside a bare write loop of the same bytes. Prints the ratio plug-in / bare loop
// (goal <= 1.1), of the medians of five repetitions taken in turn with the bare loop's.
#include "bench/support.h"
#include "host/codes.h"
#include "lisphost/apps/host.h"
#include "lisphost/lang/reader.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int bytesPerRun = 100000;

fs::path benchRoot;

const lisphost::ExtFunc& function(const char* name) {
    return static_cast<const lisphost::ExtFunc&>(*lisp::symbolValue(name));
}

int binioOpen(const std::string& file) {
    lisphost::CallResult r =
        lisphost::invoke(function("binio-fopen"), lisp::readAll("\"" + file + "\" \"w+\""));
    return r.status == RSRSLT && lisp::is(r.value, lisp::Kind::Int) ? lisp::intOf(r.value) : -1;
}

void BM_PluginFputc(benchmark::State& state) {
    int h = binioOpen((benchRoot / "plugin.bin").string());
    if (h < 0) {
        state.SkipWithError("binio-fopen failed");
        return;
    }
    const lisp::Value args = lisp::readAll(std::to_string(h) + " 65");
    const lisp::Value handle = lisp::readAll(std::to_string(h));
    const lisphost::ExtFunc& fputc = function("binio-fputc");
    const lisphost::ExtFunc& rewind = function("binio-rewind");
    for (auto _ : state) {
        lisphost::invoke(rewind, handle);
        for (int i = 0; i < bytesPerRun; ++i) {
            lisphost::CallResult r = lisphost::invoke(fputc, args);
            benchmark::DoNotOptimize(r.status);
        }
    }
    state.SetItemsProcessed(state.iterations() * bytesPerRun);
    lisphost::invoke(function("binio-fclose"), handle);
    if (fs::file_size(benchRoot / "plugin.bin") != bytesPerRun) state.SkipWithError("short file");
}

void BM_BareWrite(benchmark::State& state) {
    int fd = ::open((benchRoot / "bare.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) {
        state.SkipWithError("open failed");
        return;
    }
    const char byte = 'A';
    for (auto _ : state) {
        ::lseek(fd, 0, SEEK_SET);
        for (int i = 0; i < bytesPerRun; ++i)
            benchmark::DoNotOptimize(::write(fd, &byte, 1));
    }
    state.SetItemsProcessed(state.iterations() * bytesPerRun);
    ::close(fd);
}

BENCHMARK(BM_PluginFputc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareWrite)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    initializeWithRepetitions(&argc, argv);
    BenchDir dir("binio");
    if (dir.path().empty()) return 1;
    benchRoot = dir.path();
    RatioReporter reporter;
    bool ran = runWithDeliverable(reporter);
    if (!ran) return 1;

    reporter.printRatio("binio-fputc / bare write, 100,000 bytes", "BM_PluginFputc", "BM_BareWrite",
                        "<= 1.1");
    benchmark::Shutdown();
    return 0;
}
