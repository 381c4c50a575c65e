// Sector buffer pool and the byte and string helpers of the port.
#include <gtest/gtest.h>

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
    smbFreeBuf(b);
    EXPECT_EQ(smbAllocBuf(), b);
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
    EXPECT_EQ(sm_memcmp(a, b, 3), 1 - 9);
    const ubyte hi[] = {0xB0}, lo[] = {0x41};
    EXPECT_GT(sm_memcmp(hi, lo, 1), 0);
    ubyte buf[4] = {0, 0, 0, 0};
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

TEST(PortHooks, TimeIsZeroAndUserInitSucceeds) {
    ubyte t[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(smfsGetTime(t), 1);
    for (ubyte b : t) EXPECT_EQ(b, 0);
    EXPECT_EQ(smfsUserInit(), 0);
}

}  // namespace
