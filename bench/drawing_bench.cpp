// The drawing commands on many entities: MOVE and ROTATE of every line of a drawing of 20,000
// and of 200,000 lines, selected with ssget "X". A command's time should grow with the number
// of entities it changes, no faster (goal: the ratio of 200,000 to 20,000 near 10); drawing
// the lines is not timed.
#include "bench/support.h"
#include "lisphost/drawing/drawing.h"
#include "lisphost/lang/eval.h"
#include "lisphost/lang/reader.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

// A new drawing of n lines, all of them in the selection set SS.
bool drawLines(benchmark::State& state, std::int64_t n) {
    lisphost::drawing::clear();
    lisp::eval(lisp::readOne("(progn (setq i 0) (repeat " + std::to_string(n) +
                             " (command \"_.LINE\" (list i 0) (list i 1) \"\") (setq i (1+ i))) "
                             "(setq ss (ssget \"X\")))"));
    lisp::Value count = lisp::eval(lisp::readOne("(sslength ss)"));
    if (!lisp::is(count, lisp::Kind::Int) || lisp::intOf(count) != n) {
        state.SkipWithError("the lines were not drawn");
        return false;
    }
    return true;
}

void runCommand(benchmark::State& state, const char* command) {
    const std::int64_t n = state.range(0);
    if (!drawLines(state, n)) return;
    const lisp::Value call = lisp::readOne(command);
    for (auto _ : state)
        lisp::eval(call);
    state.SetItemsProcessed(state.iterations() * n);
    lisphost::drawing::clear();
}

void BM_Move(benchmark::State& state) {
    runCommand(state, "(command \"_.MOVE\" ss \"\" '(0 0 0) '(1 2 0))");
}

void BM_Rotate(benchmark::State& state) {
    runCommand(state, "(command \"_.ROTATE\" ss \"\" '(0 0 0) 30)");
}

BENCHMARK(BM_Move)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotate)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    initializeWithRepetitions(&argc, argv);
    lisp::initBuiltins();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("MOVE of 200,000 lines / MOVE of 20,000 lines", "BM_Move/200000",
                        "BM_Move/20000", "about 10");
    reporter.printRatio("ROTATE of 200,000 lines / ROTATE of 20,000 lines", "BM_Rotate/200000",
                        "BM_Rotate/20000", "about 10");
    benchmark::Shutdown();
    return 0;
}
