// The R250 generator and its seeding generator.
#include <gtest/gtest.h>

#include <vector>

#include "yxstdlib.h"

extern "C" void _quil_internal_srand(unsigned newseed);
extern "C" unsigned _quil_internal_rand(void);

namespace {

TEST(Rand, SeedingGeneratorFirstValue) {
    _quil_internal_srand(1);
    EXPECT_EQ(_quil_internal_rand(), 346u);  // bits 30..16 of 22695478
}

TEST(Rand, SameSeedSameSequenceAndSixteenBits) {
    YxSrand(77);
    std::vector<unsigned> a;
    for (int i = 0; i < 1000; ++i) a.push_back(YxRand());
    YxSrand(77);
    for (int i = 0; i < 1000; ++i) {
        unsigned v = YxRand();
        ASSERT_EQ(v, a[i]) << i;
        ASSERT_LE(v, 0xFFFFu);
    }
}

TEST(Rand, BufferIsReusedInPlace) {
    YxSrand(5);
    std::vector<unsigned> r(251);
    for (unsigned& v : r) v = YxRand();
    // Output 251 (index 250) reuses word 0, which holds output 1, and
    // combines it with word 103, which holds output 104.
    EXPECT_EQ(r[250], r[0] ^ r[103]);
}

TEST(RandN, RangesIncludingTheEdges) {
    YxSrand(9);
    for (unsigned n : {1u, 2u, 7u, 1000u, 65535u}) {
        for (int i = 0; i < 2000; ++i) {
            unsigned v = YxRandN(n);
            ASSERT_LT(v, n) << n;
            if (n == 1) {
                ASSERT_EQ(v, 0u);
            }
        }
    }
}

TEST(RandN, ZeroAndHugeRangesAnswerWithoutHanging) {
    YxSrand(3);
    EXPECT_EQ(YxRandN(0), 0u);
    for (int i = 0; i < 100; ++i) EXPECT_LE(YxRandN(100000), 0xFFFFu);
}

TEST(RandN, EachAttemptConsumesTwoSteps) {
    YxSrand(11);
    unsigned v = YxRandN(2);  // limit 65534: the second value is almost surely kept
    YxSrand(11);
    YxRand();
    unsigned second = YxRand();
    if (second < 65534) {
        EXPECT_EQ(v, second % 2);
    }
}

}  // namespace
