// The drawing database at scale. First, before anything else runs, 1,000,000 LINE entities on
// ten layers are made and the peak resident set printed (goal: at most 300 MB). Then over them
// (ssget "X" '((0 . "LINE") (8 . "WALLS"))), which selects the 100,000 on WALLS, beside a bare
// C++ loop that compares the same two strings over as many records and gathers the matches
// (goal: at most 2x); and entget of one LINE beside building the same list from C++ directly
// (goal: at most 3x).
#include "bench/support.h"
#include "lisphost/drawing/drawing.h"
#include "lisphost/lang/eval.h"
#include "lisphost/lang/printer.h"
#include "lisphost/lang/reader.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

namespace dwg = lisphost::drawing;

constexpr int entityCount = 1000000, layerCount = 10;

const char* layerName(int i) {
    static const char* names[layerCount] = {"WALLS", "DOORS", "WINDOWS", "FURNITURE", "GRID",
                                            "DIMS",  "TEXT",  "HATCH",   "ROOF",      "0"};
    return names[i % layerCount];
}

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

// The lines, each on the next of the ten layers: the layer made current before each, as
// (setvar "CLAYER" name) makes it.
void drawLines() {
    lisp::eval(lisp::readOne(
        "(foreach name '(\"WALLS\" \"DOORS\" \"WINDOWS\" \"FURNITURE\" \"GRID\" \"DIMS\" "
        "\"TEXT\" \"HATCH\" \"ROOF\") (entmake (list '(0 . \"LAYER\") "
        "'(100 . \"AcDbSymbolTableRecord\") '(100 . \"AcDbLayerTableRecord\") (cons 2 name) "
        "'(70 . 0))))"));
    for (int i = 0; i < entityCount; ++i) {
        dwg::db().currentLayer = dwg::db().lookup(dwg::TableId::Layer, layerName(i));
        dwg::addLine(dwg::Vec(i, 0, 0), dwg::Vec(i, 1, 0));
    }
}

void BM_SsgetTypeAndLayer(benchmark::State& state) {
    const lisp::Value call =
        lisp::readOne("(sslength (ssget \"X\" '((0 . \"LINE\") (8 . \"WALLS\"))))");
    for (auto _ : state) {
        lisp::Value n = lisp::eval(call);
        if (!lisp::is(n, lisp::Kind::Int) || lisp::intOf(n) != entityCount / layerCount) {
            state.SkipWithError("wrong selection");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * entityCount);
}

// The same test without the host: records holding their type and layer as strings, both
// compared, the matches gathered.
struct BareRecord {
    std::string type, layer;
};

void BM_BareCompare(benchmark::State& state) {
    std::vector<BareRecord> records;
    records.reserve(entityCount);
    for (int i = 0; i < entityCount; ++i)
        records.push_back({"LINE", layerName(i)});
    for (auto _ : state) {
        std::vector<std::uint32_t> selected;
        for (std::uint32_t i = 0; i < records.size(); ++i)
            if (records[i].type == "LINE" && records[i].layer == "WALLS") selected.push_back(i);
        benchmark::DoNotOptimize(selected.data());
        if (selected.size() != entityCount / layerCount) {
            state.SkipWithError("wrong selection");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * entityCount);
}

// entget of a line through its Lisp function, as a script calls it.
void BM_Entget(benchmark::State& state) {
    const lisp::Value entget = lisp::symbolValue("ENTGET");
    const lisp::Value line = lisp::makeEname(dwg::lastEntity());
    for (auto _ : state) {
        lisp::Value list = lisp::applyFunction(entget, {&line, 1});
        benchmark::DoNotOptimize(list.get());
    }
}

// The same list, group by group, from C++.
void BM_DirectList(benchmark::State& state) {
    const std::uint64_t line = dwg::lastEntity();
    const std::uint64_t owner = dwg::db().enameOf(dwg::db().modelSpace());
    auto pair = [](int code, lisp::Value v) { return lisp::cons(lisp::makeInt(code), v); };
    auto point = [](int code, double x, double y, double z) {
        lisp::ListBuilder p;
        p.add(lisp::makeReal(x));
        p.add(lisp::makeReal(y));
        p.add(lisp::makeReal(z));
        return lisp::cons(lisp::makeInt(code), p.take());
    };
    const std::string handle = "F4262"; // as long as the line's
    for (auto _ : state) {
        lisp::ListBuilder out;
        out.add(pair(-1, lisp::makeEname(line)));
        out.add(pair(0, lisp::makeStr("LINE")));
        out.add(pair(330, lisp::makeEname(owner)));
        out.add(pair(5, lisp::makeStr(handle)));
        out.add(pair(100, lisp::makeStr("AcDbEntity")));
        out.add(pair(67, lisp::makeInt(0)));
        out.add(pair(410, lisp::makeStr("Model")));
        out.add(pair(8, lisp::makeStr("0")));
        out.add(pair(100, lisp::makeStr("AcDbLine")));
        out.add(point(10, 999999, 0, 0));
        out.add(point(11, 999999, 1, 0));
        out.add(point(210, 0, 0, 1));
        lisp::Value list = out.take();
        benchmark::DoNotOptimize(list.get());
    }
}

BENCHMARK(BM_SsgetTypeAndLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareCompare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Entget);
BENCHMARK(BM_DirectList);

} // namespace

int main(int argc, char** argv) {
    initializeWithRepetitions(&argc, argv);
    lisp::initBuiltins();
    double before = peakMegabytes();
    drawLines();
    double after = peakMegabytes();
    std::printf("1,000,000 LINE entities: peak resident set %.0f MB (goal at most 300), %.0f MB "
                "of it for the drawing\n",
                after, after - before);
    std::fflush(stdout);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("ssget \"X\" by type and layer / bare C++ loop", "BM_SsgetTypeAndLayer",
                        "BM_BareCompare", "at most 2");
    reporter.printRatio("entget of a LINE / the same list built from C++", "BM_Entget",
                        "BM_DirectList", "at most 3");
    benchmark::Shutdown();
    return 0;
}
