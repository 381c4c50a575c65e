// KS C 5601 to Unicode conversion of single characters and short names.
#include <gtest/gtest.h>

#include <vector>

#include "yxstdio/media_internal.h"
#include "yxstdio/mediacode_internal.h"

namespace {

TEST(Mediacode, Characters) {
    struct Case {
        ubyte b1, b2;
        unsigned short expect;
    };
    const Case cases[] = {
        {0xB0, 0xA1, 0xAC00},  // first syllable
        {0xA1, 0xA1, 0x3000},  // ideographic space
        {0xA2, 0xE6, 0},       // euro sign came with a later edition
        {0xA2, 0xE7, 0},       // so did the registered sign
        {0xC8, 0xFE, 0xD79D},  // last syllable
        {0xFD, 0xFE, 0x8A70},  // last cell of the table
        {0xFE, 0xA1, 0},       // lead byte past the table
        {0x41, 0xA1, 0},       // lead byte below it
        {0xA1, 0x41, 0},       // trail byte below row 1 falls outside
        {0xA5, 0xA0, 0x318E},  // ... and in a later row counts back into the one before
        {0xC9, 0xA1, 0},       // user-defined row: unassigned
    };
    for (const Case& c : cases)
        EXPECT_EQ(sm_ConvertCharToUnicode(c.b1, c.b2), c.expect) << std::hex << (int)c.b1 << " " << (int)c.b2;
}

TEST(Mediacode, TableShape) {
    EXPECT_EQ(tabksc5601[KSC5601_CELLS], 0);
    int assigned = 0;
    for (int i = 0; i < KSC5601_CELLS; i++) assigned += tabksc5601[i] != KSC5601_UNASSIGNED;
    EXPECT_EQ(assigned, 8224);  // symbols, Hangul and Hanja of the 1987 edition
}

TEST(Mediacode, Strings) {
    struct Case {
        const char* src;
        int len;
        std::vector<unsigned short> expect;
    };
    const Case cases[] = {
        {"ABC", 0, {'A', 'B', 'C', 0}},
        {"ABCDEFGH", 0, {'A', 'B', 'C', 'D', 'E', 'F', 0}},
        {"\xB0\xA1" "A", 0, {0xAC00, 'A', 0}},
        {"ABCDEF", 6, {'A', 'B', 'C', 'D', 'E', 'F', 0}},
        {"AB", 2, {'A', 'B'}},   // the source ran out first: nothing added
        {"A\xB0", 2, {'A', 0}},  // a lead byte as the last byte reads no further
    };
    for (const Case& c : cases) {
        unsigned short out[8];
        for (auto& u : out) u = 0x5555;
        const int n = sm_ConvertStrToUnicode(out, (const ubyte*)c.src, c.len);
        ASSERT_EQ(n, (int)c.expect.size()) << c.src;
        for (int i = 0; i < n; i++) EXPECT_EQ(out[i], c.expect[i]) << c.src << " unit " << i;
        EXPECT_EQ(out[n], 0x5555) << c.src;
    }
}

}  // namespace
