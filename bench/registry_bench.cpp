// Durable registry values: 10,000 registry-write + registry-read pairs through the whole host
// path (invoke message, dispatch, argument cursor, key opening, one transaction per write)
// beside the same number of bare SQLite upserts and selects on a table of the store's kind,
// with the store's durability settings (WAL, synchronous FULL, one IMMEDIATE transaction per
// write). Each side runs five times, and the ratio plug-in / bare SQLite of the medians is
// printed (goal <= 1.5): the times are those of the disk's flushes, which other programs'
// writes slow down now and then.
#include "bench/support.h"
#include "lisphost/apps/host.h"
#include "lisphost/lang/reader.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int pairsPerRun = 10000;

fs::path benchRoot;

const lisphost::ExtFunc& function(const char* name) {
    return static_cast<const lisphost::ExtFunc&>(*lisp::symbolValue(name));
}

// Each repetition writes values of its own, under a key of its own: an upsert that changes
// nothing is not written at all.
void BM_PluginWriteRead(benchmark::State& state) {
    static int round = 0;
    const std::string path = "\"HKCU\\\\Software\\\\Bench" + std::to_string(++round) + "\"";
    const lisphost::ExtFunc& write = function("registry-write");
    const lisphost::ExtFunc& read = function("registry-read");
    std::vector<lisp::Value> writes, reads;
    for (int i = 0; i < pairsPerRun; ++i) {
        std::string key = path + " \"v" + std::to_string(i) + "\"";
        writes.push_back(lisp::readAll(key + " " + std::to_string(i)));
        reads.push_back(lisp::readAll(key));
    }
    for (auto _ : state) {
        for (int i = 0; i < pairsPerRun; ++i) {
            lisphost::CallResult w = lisphost::invoke(write, writes[i]);
            lisphost::CallResult r = lisphost::invoke(read, reads[i]);
            if (w.answer != 0 || !r.hasValue || lisp::intOf(r.value) != i) {
                state.SkipWithError("a value did not read back");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * pairsPerRun);
}

struct Bare {
    sqlite3* db = nullptr;
    sqlite3_stmt *begin = nullptr, *commit = nullptr, *put = nullptr, *get = nullptr;
    ~Bare() {
        for (sqlite3_stmt* st : {begin, commit, put, get})
            sqlite3_finalize(st);
        sqlite3_close(db);
    }
    bool open(const std::string& path) {
        return sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
               sqlite3_exec(db,
                            "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;"
                            "CREATE TABLE IF NOT EXISTS vals (key INTEGER NOT NULL,"
                            " name TEXT NOT NULL, folded TEXT NOT NULL, type INTEGER NOT NULL,"
                            " data BLOB NOT NULL, PRIMARY KEY (key, folded)) WITHOUT ROWID",
                            nullptr, nullptr, nullptr) == SQLITE_OK &&
               sqlite3_busy_timeout(db, 60000) == SQLITE_OK && prepare("BEGIN IMMEDIATE", &begin) &&
               prepare("COMMIT", &commit) &&
               prepare("INSERT INTO vals VALUES (?1, ?2, ?3, 4, ?4) ON CONFLICT (key, folded)"
                       " DO UPDATE SET type = excluded.type, data = excluded.data",
                       &put) &&
               prepare("SELECT type, data FROM vals WHERE key = ?1 AND folded = ?2", &get);
    }
    bool prepare(const char* sql, sqlite3_stmt** st) {
        return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, st, nullptr) == SQLITE_OK;
    }
    static bool run(sqlite3_stmt* st, int want) {
        bool ok = sqlite3_step(st) == want;
        sqlite3_reset(st);
        return ok;
    }
};

void BM_BareSqlite(benchmark::State& state) {
    static int round = 0;
    const std::int64_t key = 5 + ++round;
    Bare bare;
    if (!bare.open((benchRoot / "bare.sqlite3").string())) {
        state.SkipWithError("cannot open the bare database");
        return;
    }
    std::vector<std::string> names, folded;
    for (int i = 0; i < pairsPerRun; ++i) {
        names.push_back("v" + std::to_string(i));
        folded.push_back("V" + std::to_string(i));
    }
    for (auto _ : state) {
        for (int i = 0; i < pairsPerRun; ++i) {
            unsigned char data[4] = {static_cast<unsigned char>(i),
                                     static_cast<unsigned char>(i >> 8), 0, 0};
            bool ok = Bare::run(bare.begin, SQLITE_DONE);
            sqlite3_bind_int64(bare.put, 1, key);
            sqlite3_bind_text(bare.put, 2, names[i].data(), -1, SQLITE_STATIC);
            sqlite3_bind_text(bare.put, 3, folded[i].data(), -1, SQLITE_STATIC);
            sqlite3_bind_blob(bare.put, 4, data, 4, SQLITE_STATIC);
            ok = ok && Bare::run(bare.put, SQLITE_DONE) && Bare::run(bare.commit, SQLITE_DONE);
            sqlite3_bind_int64(bare.get, 1, key);
            sqlite3_bind_text(bare.get, 2, folded[i].data(), -1, SQLITE_STATIC);
            ok = ok && sqlite3_step(bare.get) == SQLITE_ROW &&
                 sqlite3_column_bytes(bare.get, 1) == 4;
            sqlite3_reset(bare.get);
            if (!ok) {
                state.SkipWithError(sqlite3_errmsg(bare.db));
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * pairsPerRun);
}

BENCHMARK(BM_PluginWriteRead)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_BareSqlite)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

// Keeps the medians of the repetitions, wall-clock and processor time.
class MedianReporter : public RatioReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                wall[run.run_name.function_name] = run.GetAdjustedRealTime();
                cpu[run.run_name.function_name] = run.GetAdjustedCPUTime();
            }
        RatioReporter::ReportRuns(runs);
    }
    std::map<std::string, double> wall, cpu;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    BenchDir dir("registry");
    if (dir.path().empty()) return 1;
    benchRoot = dir.path();
    // A store of the run's own, beside the bare database on the same file system.
    ::setenv("ORBEL_REGISTRY", (benchRoot / "registry.sqlite3").c_str(), 1);
    MedianReporter reporter;
    bool ran = runWithDeliverable(reporter);
    if (!ran) return 1;

    double plugin = reporter.wall["BM_PluginWriteRead"], bare = reporter.wall["BM_BareSqlite"];
    double pluginCpu = reporter.cpu["BM_PluginWriteRead"], bareCpu = reporter.cpu["BM_BareSqlite"];
    if (plugin > 0 && bare > 0 && pluginCpu > 0 && bareCpu > 0)
        std::printf("registry-write + registry-read / bare SQLite, 10,000 pairs, medians of 5: "
                    "%.2f (goal <= 1.5); processor time %.2f\n",
                    plugin / bare, pluginCpu / bareCpu);
    benchmark::Shutdown();
    return 0;
}
