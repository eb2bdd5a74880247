// A real and the two 32-bit halves of its bits: both ways exact, and the same bytes in a
// file as binio-fputreal writes.
#include "lisphost/lang/screen.h"
#include "tests/binio/binio_fixture.h"

#include <bit>
#include <cstdint>

using AcRx::kRetError;
using biniotest::gives;
using orbtest::call;
using orbtest::orbErrno;

namespace {

// A half as binio-%double->2long gives it: an integer up to 32767, else a real.
lisp::Value half(std::uint32_t h) {
    return h <= 32767 ? lisp::makeInt(static_cast<std::int32_t>(h)) : lisp::makeReal(h);
}

lisp::Value list(lisp::Value a, lisp::Value b) {
    return lisp::cons(a, lisp::cons(b, nullptr));
}

orbtest::Reply invoke(const std::string& name, const lisp::Value& args) {
    lisp::ScreenCapture screen;
    lisphost::CallResult r = lisphost::invoke(name, args);
    return orbtest::Reply{r.answer, r.hasValue, r.value, screen.take()};
}

bool sameBits(const lisp::Value& v, std::uint64_t bits) {
    return lisp::is(v, lisp::Kind::Real) && std::bit_cast<std::uint64_t>(lisp::realOf(v)) == bits;
}

class Pairs : public biniotest::BinioTest {};

TEST_P(Pairs, RoundTripOverEveryKindOfReal) {
    const std::uint64_t patterns[] = {
        0x0000000000000000, // 0.0
        0x8000000000000000, // -0.0
        0x3FF0000000000000, // 1.0
        0xBFF0000000000000, // -1.0
        0x0000000000000001, // the smallest denormal
        0x000FFFFFFFFFFFFF, // the largest denormal
        0x800FFFFFFFFFFFFF, //
        0x0010000000000000, // the smallest normal
        0x7FEFFFFFFFFFFFFF, // the largest finite
        0x7FF0000000000000, // infinity
        0xFFF0000000000000, // -infinity
        0x7FF8000000000000, // the quiet NaN
        0xFFF8000000000000, //
        0x7FF0000000000001, // signalling NaNs, kept as they are
        0x7FF4000000000000, //
        0x7FFFFFFFFFFFFFFF, //
        0xFFFFFFFFFFFFFFFF, //
        0x400921FB54442D18, // pi
        0x00000000FFFF7FFF, // halves on both sides of 32767
        0x0000800000007FFF, //
    };
    for (std::uint64_t bits : patterns) {
        SCOPED_TRACE(::testing::Message() << std::hex << bits);
        auto low = static_cast<std::uint32_t>(bits), high = static_cast<std::uint32_t>(bits >> 32);
        lisp::Value pair = list(half(low), half(high));

        orbtest::Reply joined = invoke("binio-%2long->double", pair);
        ASSERT_TRUE(joined.ok()) << joined.screen;
        EXPECT_TRUE(sameBits(joined.value, bits));

        orbtest::Reply split = invoke("binio-%double->2long", lisp::cons(joined.value, nullptr));
        ASSERT_TRUE(split.ok()) << split.screen;
        EXPECT_TRUE(split.hasValue && biniotest::sameValue(split.value, pair))
            << lisp::prin1(split.value);
        // A half given back as a negative long names the same 32 bits.
        orbtest::Reply signedHalves =
            invoke("binio-%2long->double", list(lisp::makeInt(static_cast<std::int32_t>(low)),
                                                lisp::makeInt(static_cast<std::int32_t>(high))));
        EXPECT_TRUE(sameBits(signedHalves.value, bits));

        // Two longs of the pair are the eight bytes of the real.
        int h = open("real", "w+");
        invoke("binio-fputreal", list(lisp::makeInt(h), joined.value));
        invoke("binio-fputlong", list(lisp::makeInt(h), pair));
        close(h);
        std::string bytes = readFile("real");
        ASSERT_EQ(bytes.size(), 16u);
        EXPECT_EQ(bytes.substr(0, 8), bytes.substr(8));
    }
}

TEST_P(Pairs, GivenExamples) {
    EXPECT_TRUE(gives(call("binio-%double->2long", "1.0"), "(0 1072693248.0)"));
    EXPECT_TRUE(gives(call("binio-%double->2long", "1"), "(0 1072693248.0)"));
    EXPECT_TRUE(gives(call("binio-%double->2long", "0.0"), "(0 0)"));
    EXPECT_TRUE(gives(call("binio-%2long->double", "0 1072693248.0"), "1.0"));
    EXPECT_TRUE(gives(call("binio-%2long->double", "0 -1074790400"), "-1.0"));
}

INSTANTIATE_TEST_SUITE_P(Later, Pairs, orbtest::laterReleases, orbtest::releaseName);

class PairArguments : public orbtest::PluginTest {};

TEST_P(PairArguments, BadArguments) {
    const std::string split = "(binio-%double->2long real)";
    const std::string join = "(binio-%2long->double long1 long2)";
    struct Case {
        std::string fn, args, screen, code;
    } cases[] = {
        {"binio-%double->2long", "",
         split + " bad 1-th argument type:  no real\n" + split +
             " bad 1-th argument type:  no real\n",
         "2"},
        {"binio-%double->2long", "\"1.0\"",
         split + " bad 1-th argument type:  no real\n" + split +
             " bad 1-th argument type:  no real\n",
         "2"},
        {"binio-%2long->double", "0",
         join + " bad 2-th argument type:  no integer\n" + join +
             " bad 2-th argument type:  no long integer\n",
         "11"},
        {"binio-%2long->double", "x 0",
         join + " bad 1-th argument type:  no long integer\n" + join +
             " bad 1-th argument type:  no long integer\n",
         "11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fn + " " + c.args);
        orbtest::Reply r = call(c.fn, c.args);
        EXPECT_EQ(r.answer, kRetError);
        EXPECT_FALSE(r.hasValue);
        EXPECT_EQ(r.screen, c.screen);
        EXPECT_EQ(orbErrno(), c.code);
    }
}

INSTANTIATE_TEST_SUITE_P(All, PairArguments, orbtest::allReleases, orbtest::releaseName);

} // namespace
