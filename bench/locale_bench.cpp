// Locale names and calls: each of the 100 Windows item names and 18 convention keys looked up
// in the module's perfect hash beside a std::unordered_map<std::string, int> of the same
// names (goal: the perfect hash is faster); and a whole orb-get-locale-info call through the
// host (item query, runtime locale switched to the user's and back, answer) beside a
// binio-ftell call, so that the cost of the switch shows. The user's locale is de_DE.UTF-8.
#include "bench/support.h"
#include "lisphost/apps/host.h"
#include "lisphost/lang/reader.h"
#include "locale/names.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const names[] = {"ILANGUAGE",
                             "SLANGUAGE",
                             "SABBREVLANGNAME",
                             "SNATIVELANGNAME",
                             "ICOUNTRY",
                             "SCOUNTRY",
                             "SABBREVCTRYNAME",
                             "SNATIVECTRYNAME",
                             "IDEFAULTLANGUAGE",
                             "IDEFAULTCOUNTRY",
                             "IDEFAULTCODEPAGE",
                             "SLIST",
                             "IMEASURE",
                             "SDECIMAL",
                             "STHOUSAND",
                             "SGROUPING",
                             "IDIGITS",
                             "ILZERO",
                             "SNATIVEDIGITS",
                             "SCURRENCY",
                             "SINTLSYMBOL",
                             "SMONDECIMALSEP",
                             "SMONTHOUSANDSEP",
                             "SMONGROUPING",
                             "ICURRDIGITS",
                             "IINTLCURRDIGITS",
                             "ICURRENCY",
                             "INEGCURR",
                             "SDATE",
                             "STIME",
                             "SSHORTDATE",
                             "SLONGDATE",
                             "IDATE",
                             "ILDATE",
                             "ITIME",
                             "ICENTURY",
                             "ITLZERO",
                             "IDAYLZERO",
                             "IMONLZERO",
                             "S1159",
                             "S2359",
                             "SDAYNAME1",
                             "SDAYNAME2",
                             "SDAYNAME3",
                             "SDAYNAME4",
                             "SDAYNAME5",
                             "SDAYNAME6",
                             "SDAYNAME7",
                             "SABBREVDAYNAME1",
                             "SABBREVDAYNAME2",
                             "SABBREVDAYNAME3",
                             "SABBREVDAYNAME4",
                             "SABBREVDAYNAME5",
                             "SABBREVDAYNAME6",
                             "SABBREVDAYNAME7",
                             "SMONTHNAME1",
                             "SMONTHNAME2",
                             "SMONTHNAME3",
                             "SMONTHNAME4",
                             "SMONTHNAME5",
                             "SMONTHNAME6",
                             "SMONTHNAME7",
                             "SMONTHNAME8",
                             "SMONTHNAME9",
                             "SMONTHNAME10",
                             "SMONTHNAME11",
                             "SMONTHNAME12",
                             "SABBREVMONTHNAME1",
                             "SABBREVMONTHNAME2",
                             "SABBREVMONTHNAME3",
                             "SABBREVMONTHNAME4",
                             "SABBREVMONTHNAME5",
                             "SABBREVMONTHNAME6",
                             "SABBREVMONTHNAME7",
                             "SABBREVMONTHNAME8",
                             "SABBREVMONTHNAME9",
                             "SABBREVMONTHNAME10",
                             "SABBREVMONTHNAME11",
                             "SABBREVMONTHNAME12",
                             "SPOSITIVESIGN",
                             "SNEGATIVESIGN",
                             "IPOSSIGNPOSN",
                             "INEGSIGNPOSN",
                             "IPOSSYMPRECEDES",
                             "IPOSSEPBYSPACE",
                             "INEGSYMPRECEDES",
                             "INEGSEPBYSPACE",
                             "SISO639LANGNAME",
                             "SISO3166CTRYNAME",
                             "SENGLANGUAGE",
                             "SENGCOUNTRY",
                             "STIMEFORMAT",
                             "IDEFAULTANSICODEPAGE",
                             "ICALENDARTYPE",
                             "IOPTIONALCALENDAR",
                             "IFIRSTDAYOFWEEK",
                             "IFIRSTWEEKOFYEAR",
                             "SMONTHNAME13",
                             "SABBREVMONTHNAME13",
                             "INEGNUMBER",
                             "decimal_point",
                             "thousands_sep",
                             "grouping",
                             "int_curr_symbol",
                             "currency_symbol",
                             "mon_decimal_point",
                             "mon_thousands_sep",
                             "mon_grouping",
                             "positive_sign",
                             "negative_sign",
                             "int_frac_digits",
                             "frac_digits",
                             "p_cs_precedes",
                             "p_sep_by_space",
                             "n_cs_precedes",
                             "n_sep_by_space",
                             "p_sign_posn",
                             "n_sign_posn"};
static_assert(std::size(names) == 118);

void BM_PerfectHash(benchmark::State& state) {
    std::vector<std::string_view> keys(std::begin(names), std::end(names));
    for (auto _ : state)
        for (std::string_view key : keys)
            benchmark::DoNotOptimize(locale::findName(key.data(), key.size()));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(keys.size()));
}

void BM_UnorderedMap(benchmark::State& state) {
    std::unordered_map<std::string, int> map;
    for (const char* name : names)
        map.emplace(name, static_cast<int>(map.size()));
    std::vector<std::string> keys(std::begin(names), std::end(names));
    for (auto _ : state)
        for (const std::string& key : keys)
            benchmark::DoNotOptimize(map.find(key));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(keys.size()));
}

const lisphost::ExtFunc& function(const char* name) {
    return static_cast<const lisphost::ExtFunc&>(*lisp::symbolValue(name));
}

void BM_GetLocaleInfo(benchmark::State& state, const char* key) {
    const lisp::Value args = lisp::readAll(std::string("\"") + key + "\"");
    const lisphost::ExtFunc& info = function("orb-get-locale-info");
    if (lisphost::invoke(info, args).answer != 0) {
        state.SkipWithError("orb-get-locale-info failed");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(lisphost::invoke(info, args).answer);
}

fs::path benchRoot;

void BM_Ftell(benchmark::State& state) {
    const std::string file = (benchRoot / "ftell.bin").string();
    lisphost::CallResult r =
        lisphost::invoke(function("binio-fopen"), lisp::readAll("\"" + file + "\" \"w+\""));
    if (r.answer != 0 || !lisp::is(r.value, lisp::Kind::Int)) {
        state.SkipWithError("binio-fopen failed");
        return;
    }
    const lisp::Value handle = lisp::readAll(std::to_string(lisp::intOf(r.value)));
    const lisphost::ExtFunc& ftell = function("binio-ftell");
    for (auto _ : state)
        benchmark::DoNotOptimize(lisphost::invoke(ftell, handle).answer);
    lisphost::invoke(function("binio-fclose"), handle);
}

BENCHMARK(BM_PerfectHash);
BENCHMARK(BM_UnorderedMap);
BENCHMARK_CAPTURE(BM_GetLocaleInfo, SDECIMAL, "SDECIMAL");
BENCHMARK_CAPTURE(BM_GetLocaleInfo, grouping, "grouping");
BENCHMARK(BM_Ftell);

} // namespace

int main(int argc, char** argv) {
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    benchmark::Initialize(&argc, argv);
    BenchDir dir("locale");
    if (dir.path().empty()) return 1;
    benchRoot = dir.path();
    RatioReporter reporter;
    bool ran = runWithDeliverable(reporter);
    if (!ran) return 1;

    auto& t = reporter.times;
    double hash = t["BM_PerfectHash"], map = t["BM_UnorderedMap"], ftell = t["BM_Ftell"];
    if (hash > 0 && map > 0)
        std::printf("118 names, unordered_map / perfect hash: %.2f (goal > 1)\n", map / hash);
    for (const char* key : {"SDECIMAL", "grouping"}) {
        double info = t[std::string("BM_GetLocaleInfo/") + key];
        if (info > 0 && ftell > 0)
            std::printf("orb-get-locale-info \"%s\" / binio-ftell: %.2f\n", key, info / ftell);
    }
    benchmark::Shutdown();
    return 0;
}
