// The host's own evaluation. A Lisp list of 1,000,000 short strings built with repeat and
// cons and then freed, beside the same in a C++ loop over a std::vector<std::string> (goal:
// at most 2x) and beside the same list made from C++ through the value model alone, without
// the evaluator (goal: at most 1.8x, the evaluator's own share), with Python's
// [str(i) for i in range(1000000)] for information when python3 is on the PATH. And one
// plug-in call with one integer argument through the evaluator (binio-ftell on an open
// handle, the reader excluded) beside a bare lseek system call.
#include "bench/support.h"
#include "lisphost/apps/host.h"
#include "lisphost/lang/eval.h"
#include "lisphost/lang/reader.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int listLength = 1000000;

fs::path benchRoot;

// Each string is the counter's digits, as Python's str(i) and C++'s std::to_string(i).
void BM_LispList(benchmark::State& state) {
    const lisp::Value build = lisp::readOne(
        "(progn (setq i 0 l nil) (repeat 1000000 (setq l (cons (itoa (setq i (1+ i))) l))))");
    const lisp::Value length = lisp::readOne("(length l)");
    const lisp::Value free = lisp::readOne("(setq l nil)");
    for (auto _ : state) {
        lisp::eval(build);
        // The check walks the list, where the vector's size is at hand: it is not timed.
        state.PauseTiming();
        lisp::Value n = lisp::eval(length);
        state.ResumeTiming();
        lisp::eval(free);
        if (!lisp::is(n, lisp::Kind::Int) || lisp::intOf(n) != listLength) {
            state.SkipWithError("wrong list");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * listLength);
}

// The value model alone: the same list made with cons cells and strings from C++, no
// evaluation, and freed.
void BM_ValueList(benchmark::State& state) {
    for (auto _ : state) {
        lisp::Value list;
        for (int i = 1; i <= listLength; ++i) {
            char digits[16];
            auto end = std::to_chars(digits, digits + sizeof digits, i).ptr;
            list =
                lisp::cons(lisp::makeStr(std::string_view(digits, end - digits)), std::move(list));
        }
        if (lisp::listLength(list) != listLength) {
            state.SkipWithError("wrong list");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * listLength);
}

void BM_CppVector(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::string> v;
        for (int i = 1; i <= listLength; ++i)
            v.push_back(std::to_string(i));
        benchmark::DoNotOptimize(v.data());
        if (v.size() != listLength) {
            state.SkipWithError("wrong vector");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * listLength);
}

void BM_PluginFtell(benchmark::State& state) {
    lisp::Value open = lisp::readOne("(setq h (binio-fopen \"" +
                                     (benchRoot / "ftell.bin").string() + "\" \"w+\"))");
    lisp::Value h = lisp::eval(open);
    if (!lisp::is(h, lisp::Kind::Int)) {
        state.SkipWithError("binio-fopen failed");
        return;
    }
    const lisp::Value call = lisp::readOne("(binio-ftell h)");
    for (auto _ : state) {
        lisp::Value pos = lisp::eval(call);
        benchmark::DoNotOptimize(pos.get());
    }
    state.SetItemsProcessed(state.iterations());
    lisp::eval(lisp::readOne("(binio-fclose h)"));
}

void BM_BareLseek(benchmark::State& state) {
    int fd = ::open((benchRoot / "lseek.bin").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) {
        state.SkipWithError("open failed");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(::lseek(fd, 0, SEEK_CUR));
    state.SetItemsProcessed(state.iterations());
    ::close(fd);
}

BENCHMARK(BM_LispList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValueList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CppVector)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PluginFtell)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_BareLseek)->Unit(benchmark::kNanosecond);

// Python's time for the same list, the best of five, in milliseconds; negative without it.
double pythonMilliseconds() {
    std::FILE* p = ::popen("python3 -c 'import timeit; "
                           "print(min(timeit.repeat(\"l = [str(i) for i in range(1000000)]; "
                           "del l\", number=1, repeat=5)) * 1000)' 2>/dev/null",
                           "r");
    if (!p) return -1;
    double ms = -1;
    if (std::fscanf(p, "%lf", &ms) != 1) ms = -1;
    ::pclose(p);
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    initializeWithRepetitions(&argc, argv);
    BenchDir dir("lisp");
    if (dir.path().empty()) return 1;
    benchRoot = dir.path();
    lisp::initBuiltins();
    RatioReporter reporter;
    bool ran = runWithDeliverable(reporter);
    if (!ran) return 1;

    reporter.printRatio("lisp list / C++ vector of 1,000,000 strings", "BM_LispList",
                        "BM_CppVector", "<= 2");
    reporter.printRatio("value list without the evaluator / C++ vector of 1,000,000 strings",
                        "BM_ValueList", "BM_CppVector");
    reporter.printRatio("Lisp list / value list built from C++ of 1,000,000 strings", "BM_LispList",
                        "BM_ValueList", "<= 1.8");
    double ftell = reporter.wallMedian("BM_PluginFtell"),
           lseek = reporter.wallMedian("BM_BareLseek");
    if (ftell > 0 && lseek > 0)
        std::printf("binio-ftell through the evaluator: %.0f ns a call, bare lseek: %.0f ns\n",
                    ftell, lseek);
    reporter.printRatio("binio-ftell through the evaluator / bare lseek", "BM_PluginFtell",
                        "BM_BareLseek");
    double lisp = reporter.wallMedian("BM_LispList");
    double python = pythonMilliseconds();
    if (python > 0 && lisp > 0)
        std::printf("lisp list / Python [str(i) for i in range(1000000)]: %.2f (%.1f ms against "
                    "%.1f ms; information only)\n",
                    lisp / python, lisp, python);
    benchmark::Shutdown();
    return 0;
}
