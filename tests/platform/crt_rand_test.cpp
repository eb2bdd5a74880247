// The C runtime's generator: the Windows runtime's sequences, and one state per thread.
#include "platform/crt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

std::vector<int> draws(int count) {
    std::vector<int> out;
    for (int i = 0; i < count; ++i)
        out.push_back(crt::rand());
    return out;
}

// What a thread of its own draws, leaving the calling thread's state alone.
std::vector<int> drawsOnNewThread(int count) {
    std::vector<int> out;
    std::thread([&] { out = draws(count); }).join();
    return out;
}

TEST(CrtRand, SequencesOfTheWindowsRuntime) {
    struct Case {
        unsigned seed;
        std::vector<int> first;
    };
    const Case cases[] = {
        {1, {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464}},
        {0, {38, 7719, 21238, 2437, 8855, 11797}},
        {0xFFFFFFFFu, {35, 29739, 3374, 11141, 31308, 7870}}, // the state wraps at 2^32
        {1000000, {21585, 18586, 29373, 4301, 3304, 21158}},
    };
    for (const Case& c : cases) {
        crt::srand(c.seed);
        EXPECT_EQ(draws(static_cast<int>(c.first.size())), c.first) << "seed " << c.seed;
    }
}

TEST(CrtRand, StaysWithinRandMax) {
    crt::srand(12345);
    int low = crt::_RAND_MAX, high = 0;
    for (int i = 0; i < 200000; ++i) {
        int r = crt::rand();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, crt::_RAND_MAX);
        low = std::min(low, r);
        high = std::max(high, r);
    }
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 32767);
}

TEST(CrtRand, EachThreadStartsAsIfSeededWithOne) {
    crt::srand(99);
    EXPECT_EQ(drawsOnNewThread(3), (std::vector<int>{41, 18467, 6334}));
}

TEST(CrtRand, ThreadsDoNotShareTheState) {
    crt::srand(1);
    EXPECT_EQ(crt::rand(), 41);
    std::thread([] {
        crt::srand(1000000);
        crt::rand();
        crt::rand();
    }).join();
    EXPECT_EQ(draws(2), (std::vector<int>{18467, 6334}));
}

} // namespace
