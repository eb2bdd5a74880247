// A deliverable as the host sees it: the functions it defines, the messages it answers,
// the version symbols and *MODULES* it keeps, the names it imports and the version
// information it carries.
#include "host/ads.h"
#include "host/codes.h"
#include "lisphost/lang/screen.h"
#include "tests/support/plugin.h"
#include "tests/support/shell.h"

#include <dlfcn.h>

#include <cstdio>
#include <memory>
#include <set>
#include <sstream>

using orbtest::call;

namespace {

std::string printedSymbol(const char* name) {
    return lisp::prin1(lisp::symbolValue(name));
}

void setSymbolFromText(const char* name, const char* text) {
    lisp::setSymbolValue(name, lisp::readOne(text));
}

int send(lisphost::App* app, int message) {
    lisp::ScreenCapture quiet;
    return lisphost::sendMessage(app, message);
}

using namespace AcRx;

const char* const allModules =
    R"(("ARXSTUFF" "INIFILE" "RANDOM-ADS" "REGISTRY" "BINIO" "FILEEXT" "ORBLOCAL-ADS" "ORBEL-ADS"))";

// The function table in code order.
const char* const functionNames[] = {
    "orbel-ads-version",
    "orbel-ads-path",
    "orbel-ads-directory",
    "orb-print-errno",
    "fileext-version",
    "orb-%file-directory-p",
    "orb-%file-readable-p",
    "orb-%file-systime",
    "orb-%file-modtime",
    "orb-%file-size",
    "orb-file-delete",
    "orb-%directory-files",
    "orb-%mkdir",
    "orb-%rmdir",
    "orb-%file-attrib",
    "orb-%fullpath",
    "orb-%dos-filename",
    "orb-%current-path",
    "orb-%get-drives-string",
    "orb-%internal-time->cdate",
    "orb-%get-internal-run-time",
    "orb-%acad-connection-p",
    "orb-%open-file-p",
    "orb-%protectedp",
    "orb-sys-version",
    "random-ads-version",
    "orb-%sys-rand",
    "orb-%random-state-p",
    "orb-%make-random-state",
    "orblocal-ads-version",
    "orb-%sys-codepage",
    "orb-%sys-oemcp",
    "orb-%sys-locale",
    "orb-user-locale",
    "orb-get-locale-info",
    "binio-version",
    "binio-fopen",
    "binio-fclose",
    "binio-fcloseall",
    "binio-fseek",
    "binio-ftell",
    "binio-rewind",
    "binio-fputc",
    "binio-fputint",
    "binio-fputlong",
    "binio-fputreal",
    "binio-fputs",
    "binio-fputstring",
    "binio-fgetc",
    "binio-fgetint",
    "binio-fgetlong",
    "binio-fgetreal",
    "binio-fgets",
    "binio-fgetstring",
    "binio-read-char",
    "binio-unread-char",
    "binio-peek-char",
    "binio-%double->2long",
    "binio-%2long->double",
    "registry-version",
    "registry-read",
    "registry-write",
    "registry-delete",
    "registry-descendents",
    "inifile-version",
    "inifile-get",
    "inifile-set",
    "arxstuff-version",
    "orb-massprop",
};
constexpr int tableSize = sizeof functionNames / sizeof functionNames[0];

const lisphost::ExtFunc* functionOf(const char* name) {
    lisp::Value v = lisp::symbolValue(name);
    return lisp::is(v, lisp::Kind::Exrxsubr) ? static_cast<const lisphost::ExtFunc*>(v.get())
                                             : nullptr;
}

struct VersionCase {
    const char* function;
    const char* symbol;
    const char* value;
};
const VersionCase versions[] = {
    {"orbel-ads-version", "*ORBEL-ADS-VERSION*", "0.50006"},
    {"orblocal-ads-version", "*ORBLOCAL-ADS-VERSION*", "0.31"},
    {"fileext-version", "*FILEEXT-VERSION*", "0.75"},
    {"binio-version", "*BINIO-VERSION*", "2.26"},
    {"registry-version", "*REGISTRY-VERSION*", "0.41"},
    {"random-ads-version", "*RANDOM-VERSION*", "0.41"},
    {"inifile-version", "*INIFILE-VERSION*", "0.21"},
    {"arxstuff-version", "*ARXSTUFF-VERSION*", "0.11"},
};

class Deliverable : public orbtest::PluginTest {};

TEST_P(Deliverable, DefinesTheFunctionTableInCodeOrder) {
    int expected = release() == 13 ? tableSize - 1 : tableSize;
    for (int code = 0; code < tableSize; ++code) {
        const lisphost::ExtFunc* fn = functionOf(functionNames[code]);
        if (code < expected) {
            ASSERT_NE(fn, nullptr) << functionNames[code];
            EXPECT_EQ(fn->code, code) << functionNames[code];
            EXPECT_EQ(fn->app, app);
        } else {
            EXPECT_EQ(fn, nullptr) << functionNames[code] << " in release " << release();
        }
    }
}

TEST_P(Deliverable, LoadAnnouncesEveryModule) {
    EXPECT_EQ(printedSymbol("*MODULES*"), allModules);
    for (const auto& v : versions) {
        EXPECT_EQ(printedSymbol(v.symbol), v.value) << v.symbol;
        orbtest::Reply r = call(v.function, "1 \"ignored\"");
        EXPECT_TRUE(r.ok());
        EXPECT_EQ(r.printed(), v.value) << v.function;
        EXPECT_EQ(r.resultType, RTREAL) << v.function;
    }
}

TEST_P(Deliverable, UnloadWithdrawsFunctionsSymbolsAndModules) {
    ASSERT_EQ(send(app, kUnloadDwgMsg), kRetOK);
    EXPECT_EQ(printedSymbol("*MODULES*"), "nil");
    for (const auto& v : versions)
        EXPECT_EQ(printedSymbol(v.symbol), "nil") << v.symbol;
    for (const char* name : functionNames)
        EXPECT_EQ(functionOf(name), nullptr) << name;
    // And a new drawing brings everything back.
    ASSERT_EQ(send(app, kLoadDwgMsg), kRetOK);
    EXPECT_EQ(printedSymbol("*MODULES*"), allModules);
}

TEST_P(Deliverable, EndMessageUnloadsLikeUnloadDrawing) {
    ASSERT_EQ(send(app, kEndMsg), kRetOK);
    EXPECT_EQ(printedSymbol("*MODULES*"), "nil");
    EXPECT_EQ(functionOf("binio-version"), nullptr);
}

TEST_P(Deliverable, SecondLoadKeepsOneEntryPerModule) {
    ASSERT_EQ(send(app, kLoadDwgMsg), kRetOK);
    EXPECT_EQ(printedSymbol("*MODULES*"), allModules);
}

// An application of the test's that defines one of the plug-in's names first.
int rivalEntry(int message, void*) {
    if (message == kLoadDwgMsg) acedDefun("binio-version", 0);
    return kRetOK;
}

// The host refuses binio-version, code 35: the load fails there, the entries before it stay
// defined until the drawing is unloaded, and no module is announced.
TEST_P(Deliverable, ARefusedDefinitionFailsTheLoad) {
    ASSERT_EQ(send(app, kUnloadDwgMsg), kRetOK);
    lisphost::App* rival = lisphost::attachApp("RIVAL.ARX", rivalEntry, 15, nullptr);
    ASSERT_NE(rival, nullptr);
    EXPECT_EQ(send(app, kLoadDwgMsg), kRetError);
    EXPECT_EQ(printedSymbol("*MODULES*"), "nil");
    EXPECT_EQ(printedSymbol("*ORBEL-ADS-VERSION*"), "nil");
    const lisphost::ExtFunc* before = functionOf("orblocal-ads-version");
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->app, app);
    EXPECT_EQ(functionOf("binio-version")->app, rival);
    EXPECT_EQ(functionOf("binio-fopen"), nullptr);
    {
        lisp::ScreenCapture quiet;
        lisphost::unloadApp(rival);
    }
    // Once the name is free again, a load defines everything.
    ASSERT_EQ(send(app, kUnloadDwgMsg), kRetOK);
    EXPECT_EQ(send(app, kLoadDwgMsg), kRetOK);
    EXPECT_EQ(printedSymbol("*MODULES*"), allModules);
}

TEST_P(Deliverable, UnloadAppMessageAloneLeavesFunctionsDefined) {
    ASSERT_EQ(send(app, kUnloadAppMsg), kRetOK);
    EXPECT_EQ(call("binio-version").printed(), "2.26");
    EXPECT_EQ(printedSymbol("*MODULES*"), allModules);
}

TEST_P(Deliverable, OtherMessagesAnswerOk) {
    for (int message : {int(kInitAppMsg), int(kCfgMsg), int(kNullMsg), 42, -1})
        EXPECT_EQ(send(app, message), kRetOK) << message;
}

// Names that Lisp code put into *MODULES* stay behind the ones a load adds, and a name
// already there is not added again.
struct ForeignNames {
    const char* before;
    const char* loaded;
    const char* unloaded;
};
const ForeignNames foreignNames[] = {
    {R"(("MINE"))",
     R"(("ARXSTUFF" "INIFILE" "RANDOM-ADS" "REGISTRY" "BINIO" "FILEEXT" "ORBLOCAL-ADS" "ORBEL-ADS" "MINE"))",
     R"(("MINE"))"},
    {R"(("MINE" "BINIO"))",
     R"(("ARXSTUFF" "INIFILE" "RANDOM-ADS" "REGISTRY" "FILEEXT" "ORBLOCAL-ADS" "ORBEL-ADS" "MINE" "BINIO"))",
     R"(("MINE"))"},
    {R"("MINE")",
     R"(("ARXSTUFF" "INIFILE" "RANDOM-ADS" "REGISTRY" "BINIO" "FILEEXT" "ORBLOCAL-ADS" "ORBEL-ADS" "MINE"))",
     R"(("MINE"))"},
    {R"(("binio"))",
     R"(("ARXSTUFF" "INIFILE" "RANDOM-ADS" "REGISTRY" "BINIO" "FILEEXT" "ORBLOCAL-ADS" "ORBEL-ADS" "binio"))",
     R"(("binio"))"},
    {"nil", allModules, "nil"},
};

TEST_P(Deliverable, NamesPutThereByLispCodeAreKept) {
    for (const auto& c : foreignNames) {
        ASSERT_EQ(send(app, kUnloadDwgMsg), kRetOK);
        setSymbolFromText("*MODULES*", c.before);
        ASSERT_EQ(send(app, kLoadDwgMsg), kRetOK);
        EXPECT_EQ(printedSymbol("*MODULES*"), c.loaded) << c.before;
        ASSERT_EQ(send(app, kUnloadDwgMsg), kRetOK);
        EXPECT_EQ(printedSymbol("*MODULES*"), c.unloaded) << c.before;
        lisp::setSymbolValue("*MODULES*", nullptr);
        ASSERT_EQ(send(app, kLoadDwgMsg), kRetOK);
    }
}

// The host calls the registered handlers directly; the entry point still dispatches the
// invoke message by function code, for a host that calls through it.
struct MessageCase {
    int code;
    const char* args;
    int answer;
    const char* value; // prin1 form, "<void>" for no value
    const char* screen;
};
const MessageCase messageCases[] = {
    {0, "", kRetOK, "0.50006", ""},
    {35, "", kRetOK, "2.26", ""},
    {3, "1", kRetOK, "<void>", " no integer\n"},
    {24, "", kRetOK, "(2 6 1 7601)", ""},
    {37, "\"x\"", kRetError, "<void>",
     "(binio-fclose <file>) bad 1-th argument type:  no integer\n"
     "(binio-fclose <file>) file was not open\n"},
    {-1, "", kRetError, "<void>", "** Failure: ORBEL: Received nonexistent function code.\n"},
    {69, "", kRetError, "<void>", "** Failure: ORBEL: Received nonexistent function code.\n"},
    {1000, "", kRetError, "<void>", "** Failure: ORBEL: Received nonexistent function code.\n"},
};

TEST_P(Deliverable, InvokeMessageDispatchesByCode) {
    std::vector<MessageCase> cases(std::begin(messageCases), std::end(messageCases));
    if (release() == 13)
        cases.push_back({68, "", kRetError, "<void>",
                         "** Failure: ORBEL: Received nonexistent function code.\n"});
    for (const MessageCase& c : cases) {
        lisp::ScreenCapture screen;
        lisphost::CallResult r = lisphost::sendInvoke(app, c.code, lisp::readAll(c.args));
        EXPECT_EQ(r.answer, c.answer) << c.code;
        EXPECT_EQ(r.hasValue ? lisp::prin1(r.value) : "<void>", c.value) << c.code;
        EXPECT_EQ(screen.text(), c.screen) << c.code;
    }
}

TEST_P(Deliverable, FunctionKeptAfterItsApplicationWentIsNotCalled) {
    lisp::Value kept = lisp::symbolValue("binio-version");
    ASSERT_TRUE(lisp::is(kept, lisp::Kind::Exrxsubr));
    {
        lisp::ScreenCapture quiet;
        lisphost::unloadApp(app);
    }
    app = nullptr;
    EXPECT_THROW(lisphost::invoke(static_cast<const lisphost::ExtFunc&>(*kept), nullptr),
                 std::runtime_error);
}

TEST_P(Deliverable, AnswersItsOwnFileName) {
    const std::string& name = lisphost::appWinPath(app);
    EXPECT_EQ(call("orbel-ads-path", "\"ignored\"").printed(), lisp::prin1(lisp::makeStr(name)));
    std::string dir = name.substr(0, name.rfind('\\') + 1);
    EXPECT_EQ(call("orbel-ads-directory").printed(), lisp::prin1(lisp::makeStr(dir)));
    ASSERT_GE(dir.size(), 3u);
    EXPECT_EQ(dir.substr(1, 2), ":\\") << "a drive and its root";
}

// orb-print-errno prints the message of a code: the argument's, else *ORB-ERRNO*'s.
struct PrintErrnoCase {
    const char* errnoValue; // *ORB-ERRNO* beforehand, as Lisp text
    const char* args;
    const char* screen;
};
// Every code of the list, then the runtime's texts and codes without a message.
const PrintErrnoCase printErrnoCases[] = {
    {"nil", "", ""},
    {"nil", "0", ""},
    {"nil", "1", " no integer\n"},
    {"nil", "3", " no point: (real real [real])\n"},
    {"nil", "4", " no line: ename | (pt1 pt2)\n"},
    {"nil", "5", " no circle: ename | (point radius)\n"},
    {"nil", "6", " no plane: ename | (pt1 pt2 pt3)\n"},
    {"nil", "7", " no entity name\n"},
    {"nil", "8", " no selection set\n"},
    {"nil", "9", " no not-empty list\n"},
    {"nil", "11", " no long integer\n"},
    {"nil", "12", " no polyline: ename | (pt ...)\n"},
    {"nil", "13", " no list of strings\n"},
    {"nil", "14", " no list of integers\n"},
    {"nil", "15", " no list of reals\n"},
    {"nil", "16", " no list of points\n"},
    {"nil", "17", " no list of entity names\n"},
    {"nil", "18", " no list of long integers\n"},
    {"nil", "19", " string too long\n"},
    {"nil", "20", " no list or \"list\"\n"},
    {"nil", "21", " no boolean lisp value provided\n"},
    {"nil", "22", " bad argument type\n"},
    {"nil", "2.9", " no real\n"},
    {"nil", "23", " function only defined for WIN32"},
    {"nil", "24", " no number\n"},
    {"nil", "25", " unknown string\n"},
    {"nil", "26", " no random-state object\n"},
    {"nil", "27", " maximum number of arguments exceeded\n"},
    {"nil", "101", " file was closed and reopened \n"},
    {"nil", "102", " file was not open\n"},
    {"nil", "103", " file was not open\n"},
    {"nil", "104", " invalid filename\n"},
    {"nil", "105", " bad argument type\n"},
    {"nil", "106", " maximum string size 2048 exceeded\n"},
    {"nil", "100", "** Failure:  couldn't open file\n"},
    {"nil", "1002", "No such file or directory"},
    {"nil", "1041", "Directory not empty"},
    {"nil", "1015", "Unknown error"},
    {"nil", "1043", " unknown error code\n"},
    {"nil", "70000", " unknown error code\n"},
    {"nil", "65537", " no integer\n"}, // read as 16 bits: 1
    {"nil", "1034", "Result too large"},
    {"nil", "-5", " unknown error code\n"},
    {"nil", "28", " unknown error code\n"},
    {"nil", "107", " unknown error code\n"},
    {"10", "", " no string\n"},
    {"10", "\"ignored\"", " no string\n"},
    {"10", "103", " file was not open\n"},
    {"\"text\"", "", ""},
};

TEST_P(Deliverable, PrintErrnoPrintsTheMessageOnly) {
    for (const auto& c : printErrnoCases) {
        setSymbolFromText("*ORB-ERRNO*", c.errnoValue);
        orbtest::Reply r = call("orb-print-errno", c.args);
        EXPECT_TRUE(r.ok());
        EXPECT_EQ(r.screen, c.screen) << c.args << " with *ORB-ERRNO* " << c.errnoValue;
        EXPECT_EQ(r.printed(), "<void>");
        EXPECT_EQ(orbtest::orbErrno(), c.errnoValue) << "left alone";
    }
}

INSTANTIATE_TEST_SUITE_P(, Deliverable, orbtest::allReleases, orbtest::releaseName);

// ---- The files themselves ------------------------------------------------------------------

std::set<std::string> importedHostNames(int release) {
    std::string command =
        "nm -D --undefined-only " + orbtest::shellQuoted(orbtest::deliverable(release));
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::set<std::string> names;
    char line[512];
    while (pipe && std::fgets(line, sizeof line, pipe.get())) {
        std::istringstream in(line);
        std::string kind, name;
        in >> kind >> name;
        if (name.rfind("ads_", 0) == 0 || name.rfind("aced", 0) == 0 ||
            name.rfind("acut", 0) == 0 || name.rfind("acdb", 0) == 0 ||
            name.rfind("acrx", 0) == 0 || name.rfind("acad_", 0) == 0)
            names.insert(name);
    }
    return names;
}

class DeliverableFile : public ::testing::TestWithParam<int> {};

TEST_P(DeliverableFile, ImportsTheHostNamesOfItsRelease) {
    std::set<std::string> names = importedHostNames(GetParam());
    ASSERT_FALSE(names.empty());
    EXPECT_TRUE(names.count("acad_malloc"));
    EXPECT_TRUE(names.count("acrxUnlockApplication"));
    EXPECT_EQ(names.count("acrxRegisterAppMDIAware"), GetParam() == 15 ? 1u : 0u);
    for (const std::string& name : names) {
        bool old = name.rfind("ads_", 0) == 0;
        bool current =
            name.rfind("aced", 0) == 0 || name.rfind("acut", 0) == 0 || name.rfind("acdb", 0) == 0;
        if (GetParam() == 15)
            EXPECT_FALSE(old) << name;
        else
            EXPECT_FALSE(current) << name;
    }
    EXPECT_TRUE(names.count(GetParam() == 15 ? "acedGetArgs" : "ads_getargs"));
}

TEST_P(DeliverableFile, CarriesItsVersionInformation) {
    std::unique_ptr<void, int (*)(void*)> module(
        dlopen(orbtest::deliverable(GetParam()).c_str(), RTLD_NOW | RTLD_LOCAL), dlclose);
    ASSERT_TRUE(module) << dlerror();
    auto text = [&](const char* symbol) {
        auto* s = static_cast<const char*>(dlsym(module.get(), symbol));
        return std::string(s ? s : "<missing>");
    };
    std::string rel = std::to_string(GetParam());
    EXPECT_EQ(text("orbelFileVersion"), "0.5.0.6");
    EXPECT_EQ(text("orbelProductVersion"), "0.5.0.6");
    EXPECT_EQ(text("orbelVersionText"), "0.5.006");
    EXPECT_EQ(text("orbelProductName"), "AutoLISP Orbel, External ADS Module");
    EXPECT_EQ(text("orbelFileDescription"), GetParam() == 13
                                                ? "orbel13c4 external ADSrx module"
                                                : "orbel" + rel + " external ADSrx module");
    EXPECT_EQ(text("orbelOriginalFilename"), "orbel" + rel + ".arx");
    auto version = reinterpret_cast<int (*)()>(dlsym(module.get(), "acrxGetApiVersion"));
    ASSERT_TRUE(version);
    EXPECT_EQ(version(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(, DeliverableFile, orbtest::allReleases, orbtest::releaseName);

} // namespace
