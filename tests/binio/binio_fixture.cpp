#include "tests/binio/binio_fixture.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace biniotest {

using orbtest::call;

std::string hex(const std::string& bytes) {
    std::string out;
    char b[4];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02X", c);
        if (!out.empty()) out += ' ';
        out += b;
    }
    return out;
}

std::string unhex(const std::string& text) {
    std::istringstream in(text);
    std::string out, byte;
    while (in >> byte)
        out += static_cast<char>(std::stoi(byte, nullptr, 16));
    return out;
}

bool sameValue(const lisp::Value& a, const lisp::Value& b) {
    if (!a || !b) return !a && !b;
    if (a->kind != b->kind) return false;
    switch (a->kind) {
    case lisp::Kind::Int: return lisp::intOf(a) == lisp::intOf(b);
    case lisp::Kind::Real:
        return std::bit_cast<std::uint64_t>(lisp::realOf(a)) ==
               std::bit_cast<std::uint64_t>(lisp::realOf(b));
    case lisp::Kind::Str: return lisp::strOf(a) == lisp::strOf(b);
    case lisp::Kind::Cons:
        return sameValue(lisp::car(a), lisp::car(b)) && sameValue(lisp::cdr(a), lisp::cdr(b));
    default: return a == b;
    }
}

namespace {

// Kinds show in the message: 40000 and 40000.0 print alike in AutoLISP's short form.
std::string describe(const orbtest::Reply& r) {
    if (!r.hasValue) return "<void>";
    std::string kind = lisp::is(r.value, lisp::Kind::Real) ? " (real)" : "";
    if (lisp::is(r.value, lisp::Kind::Real)) {
        char b[40];
        std::snprintf(b, sizeof b, " %.17g", lisp::realOf(r.value));
        kind += b;
    }
    return r.printed() + kind;
}

} // namespace

::testing::AssertionResult gives(const orbtest::Reply& reply, const std::string& expected) {
    bool same = expected == "<void>"
                    ? !reply.hasValue
                    : reply.hasValue && sameValue(reply.value, lisp::readOne(expected));
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "gave " << describe(reply) << ", expected " << expected;
}

std::string notOpen(const std::string& usage) {
    return usage + " file was not open\n";
}

std::string BinioTest::path(const std::string& name) const {
    return scratch_.native(name);
}

std::string BinioTest::lispPath(const std::string& name) const {
    return "\"" + path(name) + "\"";
}

void BinioTest::writeFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
}

std::string BinioTest::readFile(const std::string& name) const {
    return scratch_.read(name);
}

bool BinioTest::exists(const std::string& name) const {
    return scratch_.exists(name);
}

int BinioTest::open(const std::string& name, const std::string& mode) {
    std::string args = lispPath(name) + (mode.empty() ? "" : " \"" + mode + "\"");
    orbtest::Reply r = call("binio-fopen", args);
    EXPECT_TRUE(r.ok()) << "binio-fopen " << args << ": " << r.screen;
    EXPECT_TRUE(lisp::is(r.value, lisp::Kind::Int)) << r.printed();
    return lisp::is(r.value, lisp::Kind::Int) ? lisp::intOf(r.value) : -1;
}

void BinioTest::close(int handle) {
    EXPECT_TRUE(call("binio-fclose", std::to_string(handle)).ok());
}

long BinioTest::tell(int handle) {
    orbtest::Reply r = call("binio-ftell", std::to_string(handle));
    EXPECT_TRUE(r.ok() && lisp::is(r.value, lisp::Kind::Int)) << r.printed() << r.screen;
    return lisp::is(r.value, lisp::Kind::Int) ? lisp::intOf(r.value) : -1;
}

void BinioTest::run(const std::vector<Step>& steps, int handle) {
    for (const Step& s : steps) {
        std::string args = s.args;
        for (std::size_t at; (at = args.find('$')) != std::string::npos;)
            args.replace(at, 1, std::to_string(handle));
        SCOPED_TRACE("(" + s.fn + " " + args + ")");
        orbtest::Reply r = call(s.fn, args);
        EXPECT_EQ(r.answer, s.answer);
        EXPECT_TRUE(gives(r, s.value));
        EXPECT_EQ(r.screen, s.screen);
    }
}

} // namespace biniotest
