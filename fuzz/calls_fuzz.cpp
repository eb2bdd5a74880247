// Plug-in calls through the host: the input chooses functions and their arguments from a pool
// of values (every type; the lengths and numbers at the limits of 124, 2048, 260 and 256 and
// one either side; deep and long lists; NaN and infinities; handles the input opened) or takes
// a string from its own bytes. After every call the host's accounting must be back where it
// was: every record and text the call was handed released, nothing foreign released.
//
// The deliverable works in a scratch directory of its own: drives C: and D:, the Windows
// directory and the data home lie there, standard input and output are /dev/null.
#include "lisphost/apps/state.h"
#include "lisphost/lang/eval.h"
#include "lisphost/lang/printer.h"
#include "lisphost/lang/reader.h"
#include "lisphost/lang/screen.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path scratch;
lisphost::App* app = nullptr;
std::vector<std::string> names; // the plug-in's functions, in code order
std::vector<lisp::Value> pool;
lisphost::Accounting baseline;
std::size_t runs = 0;

lisp::Value list(std::initializer_list<lisp::Value> items) {
    lisp::ListBuilder b;
    for (const auto& v : items)
        b.add(v);
    return b.take();
}

void addLimits(int limit) {
    for (int n = limit - 1; n <= limit + 1; ++n) {
        pool.push_back(lisp::makeInt(n));
        pool.push_back(lisp::makeStr(std::string(static_cast<std::size_t>(n), 'a')));
        std::string path = "C:\\";
        path += std::string(static_cast<std::size_t>(n > 3 ? n - 3 : 1), 'p');
        pool.push_back(lisp::makeStr(path));
    }
}

void buildPool() {
    using lisp::makeInt, lisp::makeReal, lisp::makeStr;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    pool = {
        nullptr,
        lisp::T(),
        lisp::intern("FOO"),
        lisp::symbolValue("CAR"),
        lisp::makeEname(0x7ff000001234ULL),
        // Integers: handles, 16-bit and 32-bit edges.
        makeInt(0),
        makeInt(1),
        makeInt(2),
        makeInt(3),
        makeInt(4),
        makeInt(-1),
        makeInt(65),
        makeInt(32767),
        makeInt(32768),
        makeInt(-32768),
        makeInt(-32769),
        makeInt(65535),
        makeInt(65536),
        makeInt(65537),
        makeInt(2147483647),
        makeInt(std::numeric_limits<std::int32_t>::min()),
        makeInt(1034),
        makeInt(1028),
        // Reals.
        makeReal(0.0),
        makeReal(-0.0),
        makeReal(1.5),
        makeReal(-2.75),
        makeReal(nan),
        makeReal(-nan),
        makeReal(inf),
        makeReal(-inf),
        makeReal(1e308),
        makeReal(4.9e-324),
        makeReal(2147483648.0),
        makeReal(4294967296.0),
        makeReal(6.0),
        // Strings: modes, names, patterns, sections and keys.
        makeStr(""),
        makeStr("r"),
        makeStr("w"),
        makeStr("a"),
        makeStr("r+"),
        makeStr("w+"),
        makeStr("a+"),
        makeStr("rb"),
        makeStr("wb"),
        makeStr("Macw+"),
        makeStr("Mac"),
        makeStr("f.bin"),
        makeStr("C:\\f.bin"),
        makeStr("D:\\g.bin"),
        makeStr("C:\\dir"),
        makeStr("dir\\sub"),
        makeStr("*.*"),
        makeStr("C:\\*"),
        makeStr("*.bin"),
        makeStr("?"),
        makeStr(".."),
        makeStr("\\"),
        makeStr("C:"),
        makeStr("Z:\\x"),
        makeStr("\\\\srv\\share"),
        makeStr("t.ini"),
        makeStr("C:\\t.ini"),
        makeStr("sect"),
        makeStr("key"),
        makeStr("a=b"),
        makeStr("[x]"),
        makeStr("line\r\nbreak"),
        makeStr("A\xC3\xA9"),
        makeStr("\x7f\x01\xff"),
        makeStr("HKEY_CURRENT_USER\\Software\\Orbel"),
        makeStr("HKEY_LOCAL_MACHINE"),
        makeStr("LOCALE_SDECIMAL"),
        // Lists: points, pairs, a list of strings.
        list({makeReal(1.0), makeReal(2.0)}),
        list({makeReal(1.0), makeReal(2.0), makeReal(3.0)}),
        lisp::cons(makeInt(1), makeInt(2)),
        list({makeStr("a"), makeStr("b")}),
        list({makeInt(1), list({makeInt(2), list({makeInt(3)})})}),
    };
    addLimits(124);
    addLimits(2048);
    addLimits(260);
    addLimits(256);
    lisp::Value deep;
    for (int i = 0; i < 10000; ++i)
        deep = lisp::cons(std::move(deep), nullptr);
    pool.push_back(deep);
    lisp::ListBuilder lng;
    for (int i = 0; i < 100000; ++i)
        lng.add(makeInt(i));
    pool.push_back(lng.take());
}

// Byte by byte; zeros once the input is used up.
struct Input {
    const std::uint8_t* p;
    std::size_t left;
    std::uint8_t byte() {
        if (!left) return 0;
        --left;
        return *p++;
    }
    bool done() const { return left == 0; }
};

[[noreturn]] void fault(const std::string& what, const std::string& call) {
    std::fprintf(stderr, "%s after %s\n", what.c_str(), call.c_str());
    std::abort();
}

lisphost::CallResult invokeQuietly(const std::string& name, const lisp::Value& args) {
    lisp::ScreenCapture screen;
    lisp::beginExpression();
    return lisphost::invoke(name, args);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char*** argv) {
    char tmpl[] = "/tmp/orbel-fuzz-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    scratch = tmpl;
    for (const char* d : {"c", "d", "windows", "data", "registry"})
        fs::create_directories(scratch / d);
    std::string drives = "C=" + (scratch / "c").string() + ";D=" + (scratch / "d").string();
    setenv("ORBEL_DRIVES", drives.c_str(), 1);
    setenv("ORBEL_WINDIR", (scratch / "windows").c_str(), 1);
    setenv("ORBEL_REGISTRY", (scratch / "registry" / "registry.db").c_str(), 1);
    setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
    setenv("HOME", scratch.c_str(), 1);
    if (chdir((scratch / "c").c_str()) != 0) return 1;
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    close(null);
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(scratch, ec);
    });

    lisp::initBuiltins();
    const char* chosen = std::getenv("ORBEL_FUZZ_APP");
    fs::path file =
        chosen ? fs::path(chosen) : fs::canonical("/proc/self/exe").parent_path() / "orbel15.arx";
    (void)argv;
    std::string error;
    {
        lisp::ScreenCapture quiet;
        app = lisphost::loadApp(file.string(), &error);
    }
    if (!app) {
        std::fprintf(stderr, "cannot load %s: %s\n", file.c_str(), error.c_str());
        std::exit(1);
    }
    for (const auto& [code, definition] : app->defined)
        names.push_back(definition->name);
    buildPool();
    // The tables an input's bytes index, for reading a crashing input or writing a seed.
    if (std::getenv("ORBEL_FUZZ_SHOW")) {
        for (std::size_t i = 0; i < names.size(); ++i)
            std::fprintf(stderr, "function %zu %s\n", i, names[i].c_str());
        for (std::size_t i = 0; i < pool.size(); ++i)
            std::fprintf(stderr, "value %zu %.60s\n", i, lisp::prin1(pool[i]).c_str());
    }
    baseline = lisphost::accounting();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in{data, size};
    std::vector<lisp::Value> answers; // what earlier calls of this input answered
    for (int calls = 0; calls < 8 && !in.done(); ++calls) {
        const std::string& name = names[in.byte() % names.size()];
        int count = in.byte() % 5;
        lisp::ListBuilder args;
        for (int i = 0; i < count; ++i) {
            std::size_t k = in.byte();
            if (k == 255) { // a string of the input's own bytes
                std::string s;
                for (int n = in.byte(); n > 0 && !in.done(); --n)
                    s += static_cast<char>(in.byte());
                args.add(lisp::makeStr(std::move(s)));
            } else if (k >= 240 && !answers.empty()) {
                args.add(answers[(k - 240) % answers.size()]);
            } else {
                args.add(pool[k % pool.size()]);
            }
        }
        lisp::Value list = args.take();
        std::string call = "(" + name + " ...)";
        if (list && lisp::listLength(list) < 8 && lisp::prin1(list).size() < 300)
            call = "(" + name + " " + lisp::prin1(list).substr(1);
        lisphost::CallResult r = invokeQuietly(name, list);
        if (r.answer != 0 && r.answer != 3)
            fault("entry point answered " + std::to_string(r.answer), call);
        if (r.hasValue) answers.push_back(r.value);
        lisphost::Accounting now = lisphost::accounting();
        if (now.records != baseline.records || now.texts != baseline.texts || now.faults)
            fault("host memory left over (records " +
                      std::to_string(now.records - baseline.records) + ", texts " +
                      std::to_string(now.texts - baseline.texts) + ", faults " +
                      std::to_string(now.faults) + ")",
                  call);
    }
    // What the input opened is closed, and its files go now and then, so that one input's
    // leftovers neither exhaust the descriptor table nor slow every later listing.
    invokeQuietly("binio-fcloseall", nullptr);
    lisp::setSymbolValue("*ORB-ERRNO*", nullptr);
    if (++runs % 20000 == 0) {
        std::error_code ec;
        for (const char* d : {"c", "d", "windows"})
            for (const auto& entry : fs::directory_iterator(scratch / d, ec))
                fs::remove_all(entry.path(), ec);
    }
    return 0;
}
