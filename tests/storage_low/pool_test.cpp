// Sector buffer pool and the byte and string helpers of the port.
#include <gtest/gtest.h>

#include <time.h>

#include "yxsmc.h"
#include "yxstdio/media_internal.h"

namespace {

TEST(BufPool, ThreeBuffersThenNoneAndLastInFirstOut) {
    smbBufPoolInit();
    ubyte* a = smbAllocBuf();
    ubyte* b = smbAllocBuf();
    ubyte* c = smbAllocBuf();
    ASSERT_TRUE(a && b && c);
    EXPECT_TRUE(a != b && b != c && a != c);
    EXPECT_EQ(smbAllocBuf(), nullptr);
    // With all three buffers out, b is the only free one, so the next allocation must return
    // exactly that pointer.
    smbFreeBuf(b);
    EXPECT_EQ(smbAllocBuf(), b);
    // Freeing null must add nothing: the pool stays empty and the next allocation still fails.
    smbFreeBuf(nullptr);
    EXPECT_EQ(smbAllocBuf(), nullptr);
    smbBufPoolInit();  // forgets what was lent out
    EXPECT_NE(smbAllocBuf(), nullptr);
}

TEST(BufPool, StrayAndRepeatedFreesDoNotCorruptThePool) {
    smbBufPoolInit();
    ubyte* a = smbAllocBuf();
    ubyte foreign[514];
    smbFreeBuf(foreign);
    smbFreeBuf(a);
    smbFreeBuf(a);  // a second free must not hand the buffer out twice
    // After the frees exactly three buffers may be available. An accepted foreign pointer would
    // show up as a fourth allocation, a doubled one as two equal pointers.
    ubyte* x = smbAllocBuf();
    ubyte* y = smbAllocBuf();
    ubyte* z = smbAllocBuf();
    EXPECT_TRUE(x && y && z);
    EXPECT_TRUE(x != y && y != z && x != z);
    EXPECT_EQ(smbAllocBuf(), nullptr);
    smbBufPoolInit();
}

TEST(PortHelpers, ByteComparisonAndCopies) {
    const ubyte a[] = {1, 2, 3}, b[] = {9, 2, 3};
    EXPECT_EQ(sm_memcmp(a, b, 0), 0);
    // The result is the difference of the first unequal bytes, 1 - 9 = -8, not just a sign.
    EXPECT_EQ(sm_memcmp(a, b, 3), 1 - 9);
    // 0xB0 would be negative as a signed char; as unsigned bytes 176 is above 65.
    const ubyte hi[] = {0xB0}, lo[] = {0x41};
    EXPECT_GT(sm_memcmp(hi, lo, 1), 0);
    ubyte buf[4] = {0, 0, 0, 0};
    // Only the low byte of the value counts, so 0x1A5 fills with 0xA5, and the count of 3 leaves
    // buf[3] at 0.
    EXPECT_EQ(sm_memset(buf, 0x1A5, 3), buf);
    EXPECT_EQ(buf[0], 0xA5);
    EXPECT_EQ(buf[3], 0);
    EXPECT_EQ(sm_memcpy(buf, a, 3), buf);
    EXPECT_EQ(buf[2], 3);
}

TEST(PortHelpers, StringsCompareUnsigned) {
    struct Case {
        const char* a;
        const char* b;
        int expect;
    };
    // Unlike sm_memcmp, the result here is exactly -1, 0 or 1. A prefix sorts first, because its
    // terminator 0 is below the other string's next byte.
    const Case cases[] = {
        {"abc", "abc", 0}, {"abd", "abc", 1}, {"ab", "abc", -1}, {"abc", "ab", 1}, {"\xB0", "A", 1}, {"A", "\xB0", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sm_strcmp((const ubyte*)c.a, (const ubyte*)c.b), c.expect) << c.a << " vs " << c.b;
    ubyte dst[8];
    EXPECT_EQ(sm_strcpy(dst, (const ubyte*)"yx:"), dst);
    EXPECT_EQ(sm_strlen(dst), 3u);
    EXPECT_EQ(dst[3], 0);
}

// The PC tools' clock hook gives the PC's local time in the hook's byte
// order; a replaced clock (tests) is passed through as it is.
TEST(PortHooks, TimeIsThePcsLocalTimeAndUserInitSucceeds) {
    ubyte t[8] = {};
    // Readings on both sides of the call let the date checks pass when midnight falls between
    // them.
    const time_t before = time(nullptr);
    EXPECT_EQ(smfsGetTime(t), 1);
    const time_t after = time(nullptr);
    struct tm a{}, b{};
    localtime_r(&before, &a);
    localtime_r(&after, &b);
    // The year is stored low byte first: 0xD0, 0x07 gives 0x07D0 = 2000.
    const unsigned year = t[6] | t[7] << 8;
    EXPECT_TRUE(year == (unsigned)a.tm_year + 1900 || year == (unsigned)b.tm_year + 1900) << year;
    EXPECT_TRUE(t[5] == a.tm_mon + 1 || t[5] == b.tm_mon + 1);
    EXPECT_TRUE(t[4] == a.tm_mday || t[4] == b.tm_mday);
    EXPECT_LT(t[3], 24);
    EXPECT_LT(t[2], 60);
    EXPECT_LT(t[1], 60);

    yxsmc_set_clock([](unsigned char* p) {
        const unsigned char fixed[8] = {0, 58, 59, 23, 31, 12, 0xD0, 0x07};  // 2000-12-31 23:59:58
        for (int i = 0; i < 8; i++) p[i] = fixed[i];
        return 1;
    });
    EXPECT_EQ(smfsGetTime(t), 1);
    yxsmc_set_clock(nullptr);
    const ubyte expect[8] = {0, 58, 59, 23, 31, 12, 0xD0, 0x07};
    for (int i = 0; i < 8; i++) EXPECT_EQ(t[i], expect[i]) << i;
    EXPECT_EQ(smfsUserInit(), 0);
}

}  // namespace
