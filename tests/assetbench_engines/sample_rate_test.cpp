#include <gtest/gtest.h>

#include "pcm/sample_rate.h"

namespace {

TEST(SampleRate, FindsTheClosestCandidate) {
    struct Case {
        int mhz;
        const char* entry;
        std::int64_t shown;
    };
    const Case cases[] = {
        {40, "PCM_M22", 22321},  // 256 family, d = 7
        {40, "PCM_S11", 11160},  // half of 22321
        {66, "PCM_M22", 21484},  // both families at distance 566: the 256 one stays
        {40, "PCM_M11", 11160},
        {0, "PCM_M44", 0},
    };
    for (const Case& c : cases) {
        int index = yx::pcm_entry_index(c.entry);
        ASSERT_GE(index, 0);
        EXPECT_EQ(yx::input_sample_rate(c.mhz, index), c.shown) << c.mhz << " " << c.entry;
    }
}

TEST(SampleRate, DetailsOfTheSearch) {
    yx::SampleRateChoice c = yx::best_sample_rate(40000000, 22050);
    EXPECT_EQ(c.prescale, 256);
    EXPECT_EQ(c.divisor, 7);
    EXPECT_EQ(c.distance, 271);
    // 384 wins only when strictly nearer: 48 MHz / 384 / 5 = 25000 exactly.
    c = yx::best_sample_rate(48000000, 25000);
    EXPECT_EQ(c.prescale, 384);
    EXPECT_EQ(c.distance, 0);
    // Nothing within the starting distance: no candidate is taken.
    c = yx::best_sample_rate(100000000000000LL, 11025);
    EXPECT_EQ(c.rate, 0);
    EXPECT_EQ(yx::pcm_entry_index("PCM_X"), -1);
    EXPECT_STREQ(yx::pcm_entry(5).name, "PCM_S44");
    EXPECT_EQ(yx::pcm_entry(5).wanted, 88200);
}

}  // namespace
