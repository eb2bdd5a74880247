// The core's helpers, in the host's process: the argument readers and their reports, the
// result helpers, and the list edits of the module registry. A probe application defines
// one function whose body each test chooses.
#include "args/args.h"
#include "core/core.h"
#include "core/symbols.h"
#include "lisphost/apps/host.h"
#include "lisphost/apps/layout.h"
#include "lisphost/lang/printer.h"
#include "lisphost/lang/reader.h"
#include "tests/support/accounting.h"
#include "tests/support/probe.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

// ---- A host out of records -------------------------------------------------------------------

// The module code compiled into this test takes its records from this acutNewRb, which passes
// each call to the host's but the one a test chooses: that one answers null, as a host out of
// memory does.
namespace {
int newRbCalls = 0;
int failingNewRb = 0; // the call that fails, counted from the fault's start; 0 for none
} // namespace

extern "C" struct resbuf* acutNewRb(int type) {
    using NewRb = struct resbuf* (*)(int);
    static const auto host = reinterpret_cast<NewRb>(dlsym(RTLD_NEXT, "acutNewRb"));
    if (failingNewRb && ++newRbCalls == failingNewRb) return nullptr;
    return host(type);
}

namespace {

// While it lives, the nth call of acutNewRb from its start fails.
class NoRecordAt {
  public:
    explicit NoRecordAt(int n) {
        newRbCalls = 0;
        failingNewRb = n;
    }
    ~NoRecordAt() { failingNewRb = 0; }
    NoRecordAt(const NoRecordAt&) = delete;
    NoRecordAt& operator=(const NoRecordAt&) = delete;
};

using core::orbel_ads_directory;
using core::orbel_ads_path;

struct Probe : orbtest::ProbeTest {
    // Runs body as the probe's handler with arguments read from text; answers the screen.
    std::string run(const std::string& args, std::function<void()> body,
                    lisphost::CallResult* result = nullptr) {
        orbtest::ProbeRun r = orbtest::runProbe(
            [&] {
                body();
                return RSRSLT;
            },
            args);
        if (result) *result = r.result;
        return r.screen;
    }
};

std::string errnoText() {
    return lisp::prin1(lisp::symbolValue("*ORB-ERRNO*"));
}

std::string typeName(int type) {
    switch (type) {
    case RTSHORT: return "RTSHORT";
    case RTSTR: return "RTSTR";
    case RTLB: return "RTLB";
    case RTNIL: return "RTNIL";
    case RTT: return "RTT";
    case lisphost::hostSymbolType: return "symbol";
    default: return std::to_string(type);
    }
}

// What follows the cursor, as the record type of the current argument and its number.
std::string cursorText() {
    std::string type = argCursor.current ? typeName(argCursor.current->restype) : "none";
    return type + "#" + std::to_string(argCursor.number);
}

// ---- Readers -------------------------------------------------------------------------------

enum Reader { Short, Long, Int, Real, String, Bool, ListOpen };

struct ReaderCase {
    const char* args;
    Reader reader;
    int quiet;
    int taken;           // what the reader answers
    const char* out;     // the value it gives ("-" when it leaves the preset 77 alone)
    const char* message; // what follows the usage text on the screen, "" for nothing
    const char* cursor;  // the cursor after the reader: type of current # number
};

const ReaderCase readerCases[] = {
    // Integers: 16-bit, 32-bit and through numToInt, from shorts, longs and reals.
    {"12", Short, 0, 1, "12", "", "none#2"},
    {"40000", Short, 0, 1, "-25536", "", "none#2"},
    {"65537", Short, 0, 1, "1", "", "none#2"},
    {"70000.0", Short, 0, 1, "4464", "", "none#2"},
    {"-3.9", Short, 0, 1, "-3", "", "none#2"},
    {"3.9 \"x\"", Short, 0, 1, "3", "", "RTSTR#2"},
    {"", Short, 0, 0, "-", " bad 1-th argument type:  no integer\n", "none#1"},
    {"\"x\"", Short, 0, 0, "-", " bad 1-th argument type:  no integer\n", "RTSTR#1"},
    {"\"x\"", Short, 1, 0, "-", "", "RTSTR#1"},
    {"3000000000.0", Long, 0, 1, "-1294967296", "", "none#2"},
    {"1e30", Long, 0, 1, "0", "", "none#2"},
    {"-70000", Long, 0, 1, "-70000", "", "none#2"},
    {"", Long, 0, 0, "0", " bad 1-th argument type:  no integer\n", "none#1"},
    {"\"x\"", Long, 0, 0, "0", " bad 1-th argument type:  no long integer\n", "RTSTR#1"},
    {"(1)", Long, 1, 0, "0", "", "RTLB#1"},
    {"70000", Int, 0, 1, "70000", "", "none#2"},
    {"nil", Int, 0, 0, "-", " bad 1-th argument type:  no integer\n", "RTNIL#1"},
    // Reals.
    {"2", Real, 0, 1, "2.0", "", "none#2"},
    {"-70000", Real, 0, 1, "-70000.0", "", "none#2"},
    {"2.5", Real, 0, 1, "2.5", "", "none#2"},
    {"", Real, 0, 0, "-", " bad 1-th argument type:  no real\n", "none#1"},
    {"\"2.5\"", Real, 0, 0, "-", " bad 1-th argument type:  no real\n", "RTSTR#1"},
    // Strings.
    {"\"abc\" 1", String, 0, 1, "\"abc\"", "", "RTSHORT#2"},
    {"", String, 0, 0, "-", " bad 1-th argument type:  no string\n", "none#1"},
    {"1", String, 0, 0, "-", " bad 1-th argument type:  no string\n", "RTSHORT#1"},
    {"sym", String, 1, 0, "-", "", "symbol#1"},
    // Booleans: nil, or a list (stepping to the first RTLE), anything else is true but refused.
    {"nil 1", Bool, 0, 1, "0", "", "RTSHORT#2"},
    {"(1 2) 3", Bool, 0, 1, "1", "", "RTSHORT#2"},
    {"(1 2)", Bool, 0, 1, "1", "", "none#2"},
    {"((1) 2) 3", Bool, 0, 1, "1", "", "RTSHORT#2"},
    {"T", Bool, 0, 0, "1", " bad 1-th argument type:  no boolean lisp value provided\n", "RTT#1"},
    {"T", Bool, 1, 0, "1", "", "RTT#1"},
    {"5", Bool, 1, 0, "1", "", "RTSHORT#1"},
    {"", Bool, 0, 0, "-", " bad 1-th argument type:  no boolean lisp value provided\n", "none#1"},
    // Entering a list: the number stays, current is the first element.
    {"(7 8)", ListOpen, 0, 1, "-", "", "RTSHORT#1"},
    {"nil", ListOpen, 0, 0, "-", " bad 1-th argument type:  no not-empty list\n", "RTNIL#1"},
    {"7", ListOpen, 1, 0, "-", "", "RTSHORT#1"},
    {"", ListOpen, 0, 0, "-", " bad 1-th argument type:  no not-empty list\n", "none#1"},
};

// The code a reader's message stands for.
std::string codeOf(const std::string& message) {
    const std::pair<const char*, const char*> codes[] = {
        {"no integer", "1"}, {"no long integer", "11"}, {"no real", "2"},
        {"no string", "10"}, {"no boolean", "21"},      {"no not-empty list", "9"}};
    for (const auto& [text, code] : codes)
        if (message.find(std::string(":  ") + text) != std::string::npos) return code;
    return "nil";
}

std::string readWith(Reader reader, int quiet, int* taken) {
    std::int32_t i = 77;
    double r = 77;
    int flag = 77;
    const char* s = nullptr;
    switch (reader) {
    case Short: *taken = argShort(&i, quiet); break;
    case Long: *taken = argLong(&i, quiet); break;
    case Int: *taken = argInt(&i, quiet); break;
    case Real: *taken = argReal(&r, quiet); return r == 77 ? "-" : lisp::prin1(lisp::makeReal(r));
    case String:
        s = argString(quiet);
        *taken = s != nullptr;
        return s ? lisp::prin1(lisp::makeStr(s)) : "-";
    case Bool: *taken = argBool(&flag, quiet); return flag == 77 ? "-" : std::to_string(flag);
    case ListOpen: *taken = argListOpen(quiet); return "-";
    }
    return i == 77 ? "-" : std::to_string(i);
}

TEST_F(Probe, ReadersTakeConvertAndReport) {
    for (const auto& c : readerCases) {
        lisp::setSymbolValue("*ORB-ERRNO*", nullptr);
        int taken = -1;
        std::string out, cursor;
        std::string screen = run(c.args, [&] {
            argBegin("(probe x)");
            out = readWith(c.reader, c.quiet, &taken);
            cursor = cursorText();
        });
        SCOPED_TRACE(std::string("reader ") + std::to_string(c.reader) + " of '" + c.args + "'");
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(screen, *c.message ? std::string("(probe x)") + c.message : "");
        EXPECT_EQ(errnoText(), codeOf(c.message));
        EXPECT_EQ(cursor, c.cursor);
    }
}

TEST_F(Probe, FailedReaderLeavesTheArgumentForTheNext) {
    std::string got;
    run("\"s\" 5", [&] {
        argBegin("(probe)");
        std::int32_t n = 0;
        EXPECT_EQ(argShort(&n, 1), 0);
        got = argString(0);
        EXPECT_EQ(argShort(&n, 0), 1);
        EXPECT_EQ(n, 5);
        EXPECT_EQ(argCursor.number, 3);
    });
    EXPECT_EQ(got, "s");
}

// A result set before argBegin (by the call before, in the host) is taken back: void.
TEST_F(Probe, ArgBeginPresetsTheVoidResult) {
    lisphost::CallResult r;
    run(
        "",
        [] {
            acedRetInt(5);
            argBegin("(probe)");
        },
        &r);
    EXPECT_FALSE(r.hasValue);
}

// ---- Reports ---------------------------------------------------------------------------

struct ReportCase {
    const char* usage;
    int skip; // arguments read before the report
    int code;
    const char* screen;
};

const ReportCase reportCases[] = {
    {"(binio-fclose <file>)", 0, 1, "(binio-fclose <file>) bad 1-th argument type:  no integer\n"},
    {"(binio-fseek <file> <position> [<start-from>])", 1, 11,
     "(binio-fseek <file> <position> [<start-from>]) bad 2-th argument type:  no long integer\n"},
    {"(binio-fclose <file>)", 0, 102, "(binio-fclose <file>) file was not open\n"},
    {"(binio-fopen filename [mode])", 0, 100,
     "(binio-fopen filename [mode])\n** Failure:  couldn't open file\n"},
    {"(binio-fgets <file>)", 0, 106, "(binio-fgets <file>) maximum string size 2048 exceeded\n"},
    {"(x %d %s)", 0, 24, "(x %d %s) bad 1-th argument type:  no number\n"},
    {"(x)", 0, 1002, "(x)No such file or directory"},
};

TEST_F(Probe, ArgFailPrintsUsageNumberAndMessage) {
    for (const auto& c : reportCases) {
        std::string screen = run("1 2 3", [&] {
            argBegin(c.usage);
            std::int32_t n;
            for (int i = 0; i < c.skip; ++i)
                argInt(&n, 0);
            argFail(c.code);
        });
        EXPECT_EQ(screen, c.screen) << c.code;
        EXPECT_EQ(errnoText(), std::to_string(static_cast<short>(c.code))) << c.code;
    }
}

// Without a record for the new code, *ORB-ERRNO* is cleared rather than left naming the error
// before.
TEST_F(Probe, ArgFailWithoutARecordLeavesNoOlderCode) {
    lisp::setSymbolValue("*ORB-ERRNO*", lisp::makeInt(5));
    std::string screen = run("", [] {
        argBegin("(x)");
        NoRecordAt fault(1);
        argFail(ERR_NO_STRING);
    });
    EXPECT_EQ(screen, "(x) bad 1-th argument type:  no string\n");
    EXPECT_EQ(errnoText(), "nil");
}

TEST_F(Probe, LongUsageTextIsCutToTheBuffer) {
    static const std::string usage(200, 'u'); // usage texts live as long as the library
    std::string screen = run("", [&] {
        argBegin(usage.c_str());
        argFail(9);
    });
    EXPECT_EQ(screen, std::string(123, 'u') + " bad 1-th argument type:  no not-empty list\n");
}

// ---- The application's directory ---------------------------------------------------------

// A directory of 255 characters after the drive stays whole; a longer one is cut to 255.
const std::string dir255 = "\\" + std::string(253, 'd') + "\\";
const std::string dir300 = "\\" + std::string(298, 'd') + "\\";

TEST(AppDirectory, DriveAndDirectoryOfTheFileName) {
    const std::pair<std::string, std::string> cases[] = {
        {"X.ARX", ""},
        {"C:X.ARX", "C:"},
        {"C:\\APPS\\LIB\\X.ARX", "C:\\APPS\\LIB\\"},
        {"\\APPS\\X.ARX", "\\APPS\\"},
        {"D:/apps/lib/x.arx", "D:/apps/lib/"},
        {"C:\\APPS/LIB\\", "C:\\APPS/LIB\\"},
        {"C:" + dir255 + "X.ARX", "C:" + dir255},
        {"C:" + dir300 + "X.ARX", "C:" + dir300.substr(0, 255)},
        {dir300 + "X.ARX", dir300.substr(0, 255)},
    };
    for (const auto& [name, directory] : cases) {
        lisphost::App* app = orbtest::attachProbe(name);
        ASSERT_NE(app, nullptr);
        lisphost::CallResult r = orbtest::runProbe(orbel_ads_directory).result;
        EXPECT_EQ(lisp::prin1(r.value), lisp::prin1(lisp::makeStr(directory))) << name;
        r = orbtest::runProbe(orbel_ads_path).result;
        EXPECT_EQ(lisp::prin1(r.value), lisp::prin1(lisp::makeStr(name))) << name;
        lisphost::unloadApp(app);
    }
}

// ---- Results -------------------------------------------------------------------------------

struct NumberCase {
    bool isSigned;
    std::int64_t value;
    int type;
    const char* printed;
};
const NumberCase numberCases[] = {
    {true, 0, RTSHORT, "0"},
    {true, 32767, RTSHORT, "32767"},
    {true, -32768, RTSHORT, "-32768"},
    {true, 32768, RTLONG, "32768"},
    {true, -32769, RTLONG, "-32769"},
    {true, 2147483647, RTLONG, "2147483647"},
    {true, -2147483647 - 1, RTLONG, "-2147483648"},
    {false, 32767, RTSHORT, "32767"},
    {false, 32768, RTLONG, "32768"},
    {false, 2147483647, RTLONG, "2147483647"},
    {false, 2147483648, RTREAL, "2.14748e+009"},
    {false, 4294967295, RTREAL, "4.29497e+009"},
};

TEST_F(Probe, NumbersComeBackInTheNarrowestType) {
    for (const auto& c : numberCases) {
        lisphost::CallResult r;
        run(
            "",
            [&] {
                if (c.isSigned)
                    retInt(static_cast<std::int32_t>(c.value));
                else
                    retUnsigned(static_cast<std::uint32_t>(c.value));
            },
            &r);
        EXPECT_EQ(r.resultType, c.type) << c.value;
        EXPECT_EQ(lisp::prin1(r.value), c.printed) << c.value;
        if (c.type == RTREAL) {
            EXPECT_EQ(lisp::realOf(r.value), static_cast<double>(c.value));
        }
    }
}

TEST(Results, RbUnsignedBuildsShortsAndReals) {
    struct {
        std::uint32_t value;
        int type;
    } cases[] = {
        {0, RTSHORT}, {32767, RTSHORT}, {32768, RTREAL}, {40000, RTREAL}, {4294967295u, RTREAL}};
    for (const auto& c : cases) {
        struct resbuf* rb = nullptr;
        EXPECT_EQ(rbUnsigned(&rb, c.value), 1);
        ASSERT_NE(rb, nullptr);
        EXPECT_EQ(rb->restype, c.type);
        if (c.type == RTSHORT) {
            EXPECT_EQ(rb->resval.rint, static_cast<short>(c.value));
        } else {
            EXPECT_EQ(rb->resval.rreal, static_cast<double>(c.value));
        }
        acutRelRb(rb);
    }
}

// ---- Lists -----------------------------------------------------------------------------------

// A chain in a compact form: ( ) for RTLB/RTLE, strings quoted, other types by number.
std::string chainText(const struct resbuf* rb) {
    std::string out;
    for (; rb; rb = rb->rbnext) {
        if (!out.empty() && out.back() != '(' && rb->restype != RTLE) out += ' ';
        switch (rb->restype) {
        case RTLB: out += '('; break;
        case RTLE: out += ')'; break;
        case RTSTR: out += '"' + std::string(rb->resval.rstring) + '"'; break;
        case RTSHORT: out += std::to_string(rb->resval.rint); break;
        default: out += '#' + std::to_string(rb->restype); break;
        }
    }
    return out;
}

struct resbuf* str(const char* s) {
    struct resbuf* rb = acutNewRb(RTSTR);
    rb->resval.rstring = hostCopy(s);
    return rb;
}

struct resbuf* strList(std::initializer_list<const char*> items) {
    struct resbuf* head = acutNewRb(RTLB);
    struct resbuf* tail = head;
    for (const char* s : items)
        tail = tail->rbnext = str(s);
    tail->rbnext = acutNewRb(RTLE);
    return head;
}

bool holds(const struct resbuf* chain, const struct resbuf* rb) {
    for (; chain; chain = chain->rbnext)
        if (chain == rb) return true;
    return false;
}

TEST(Lists, AdjoinAddsInFrontUnlessEqual) {
    struct resbuf* list = strList({"A"});
    struct resbuf* b = str("B");
    list = listAdjoin(list, b);
    EXPECT_EQ(chainText(list), R"(("B" "A"))");

    struct resbuf* a = str("A");
    struct resbuf* same = listAdjoin(list, a);
    EXPECT_EQ(same, list);
    EXPECT_EQ(chainText(list), R"(("B" "A"))");
    EXPECT_FALSE(holds(list, a));
    EXPECT_EQ(a->rbnext, nullptr);
    acutRelRb(a);

    struct resbuf* lower = str("a"); // case matters
    list = listAdjoin(list, lower);
    EXPECT_EQ(chainText(list), R"(("a" "B" "A"))");
    acutRelRb(list);
}

TEST(Lists, AdjoinMakesAListOfAnAtomOrOfNothing) {
    struct resbuf* atom = str("A");
    struct resbuf* list = listAdjoin(atom, str("B"));
    EXPECT_EQ(chainText(list), R"(("B" "A"))");
    acutRelRb(list);

    list = listAdjoin(nullptr, str("B"));
    EXPECT_EQ(chainText(list), R"(("B"))");
    acutRelRb(list);

    struct resbuf* kept = strList({"A"});
    EXPECT_EQ(listAdjoin(kept, nullptr), kept);
    acutRelRb(kept);
}

// Without a record for either end of the new list, the list stays as it was, the item
// unlinked and its caller's, and the other end goes back to the host.
TEST(Lists, AdjoinWithoutARecordLeavesTheListAlone) {
    for (int failing : {1, 2}) {
        orbtest::AccountingGuard accounting;
        {
            struct resbuf* item = str("B");
            struct resbuf* none;
            {
                NoRecordAt fault(failing);
                none = listAdjoin(nullptr, item);
            }
            EXPECT_EQ(none, nullptr) << failing;
            EXPECT_EQ(item->rbnext, nullptr) << failing;

            struct resbuf* atom = str("A");
            struct resbuf* same;
            {
                NoRecordAt fault(failing);
                same = listAdjoin(atom, item);
            }
            EXPECT_EQ(same, atom) << failing;
            EXPECT_EQ(chainText(atom), R"("A")") << failing;
            EXPECT_EQ(item->rbnext, nullptr) << failing;
            acutRelRb(atom);
            acutRelRb(item);
        }
        accounting.check();
    }
}

TEST(Lists, AdjoinCutsTheItemsTail) {
    struct resbuf* list = strList({"A"});
    struct resbuf* item = str("B");
    item->rbnext = str("C");
    struct resbuf* cut = item->rbnext;
    list = listAdjoin(list, item);
    EXPECT_EQ(chainText(list), R"(("B" "A"))");
    acutRelRb(list);
    acutRelRb(cut);
}

TEST(Lists, RemoveTakesOutTheFirstEqualElement) {
    struct resbuf* key = str("A");
    struct resbuf* d = str("D");
    struct resbuf* list = strList({"A", "B", "A"});
    list = listRemove(list, key);
    EXPECT_EQ(chainText(list), R"(("B" "A"))");
    list = listRemove(list, d);
    EXPECT_EQ(chainText(list), R"(("B" "A"))");
    acutRelRb(list);

    list = strList({"A"});
    list = listRemove(list, key);
    EXPECT_EQ(chainText(list), "()");
    acutRelRb(list);

    struct resbuf* atom = str("A");
    EXPECT_EQ(listRemove(atom, key), atom); // no list: unchanged
    acutRelRb(atom);
    EXPECT_EQ(listRemove(nullptr, key), nullptr);
    acutRelRb(key);
    acutRelRb(d);
}

TEST(Lists, RbEqualComparesByTypeAndValue) {
    struct Case {
        struct resbuf* a;
        struct resbuf* b;
        int equal;
    };
    auto shortRb = [](short v) {
        struct resbuf* rb = acutNewRb(RTSHORT);
        rb->resval.rint = v;
        return rb;
    };
    auto realRb = [](double v) {
        struct resbuf* rb = acutNewRb(RTREAL);
        rb->resval.rreal = v;
        return rb;
    };
    Case cases[] = {
        {str("abc"), str("abc"), 1},           {str("abc"), str("ABC"), 0},
        {shortRb(3), shortRb(3), 1},           {shortRb(3), shortRb(4), 0},
        {shortRb(3), realRb(3.0), 0},          {realRb(2.5), realRb(2.5), 1},
        {acutNewRb(RTLB), acutNewRb(RTLB), 1}, {acutNewRb(RTNIL), acutNewRb(RTT), 0},
        {acutNewRb(RTT), acutNewRb(RTT), 1},
    };
    for (auto& c : cases) {
        EXPECT_EQ(rbEqual(c.a, c.b), c.equal) << c.a->restype << " " << c.b->restype;
        acutRelRb(c.a);
        acutRelRb(c.b);
    }
}

TEST(Results, ListAppendJoinsChains) {
    struct resbuf* a = strList({"A"});
    struct resbuf* b = strList({"B"});
    EXPECT_EQ(listAppend(nullptr, b), b);
    EXPECT_EQ(listAppend(a, nullptr), a);
    struct resbuf* both = listAppend(a, b);
    EXPECT_EQ(both, a);
    EXPECT_EQ(chainText(both), R"(("A") ("B"))");
    acutRelRb(both);
}

} // namespace
