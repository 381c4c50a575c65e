// SmartMedia ECC: known code vectors, single-bit repair anywhere, parity
// hits in the stored code, and two-bit failures that leave the data alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "card_fixture.h"

namespace {

using storage_test::pattern;

// A failed encode is recorded but not fatal, since gtest's ASSERT macros need a void function; the
// three bytes are returned either way.
std::vector<uint8_t> encode(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> ecc(3);
    EXPECT_EQ(sm_ECCEncode(data.data(), ecc.data()), SM_OK);
    return ecc;
}

// Straightforward bit-by-bit form of the code, to check the word-wise one.
std::vector<uint8_t> reference_encode(const uint8_t* d) {
    unsigned lp[16] = {}, cp[6] = {};
    for (int i = 0; i < 256; i++) {
        for (int bit = 0; bit < 8; bit++) {
            const unsigned v = (d[i] >> bit) & 1;
            // Bit k of the byte index picks one parity of pair k, so a data bit enters exactly one
            // of each pair: 8 line parities here and 3 column parities below. Byte 200 (binary
            // 11001000) goes into lp 0, 2, 4, 7, 8, 10, 13 and 15.
            for (int k = 0; k < 8; k++) lp[2 * k + ((i >> k) & 1)] ^= v;
            for (int k = 0; k < 3; k++) cp[2 * k + ((bit >> k) & 1)] ^= v;
        }
    }
    unsigned b0 = 0, b1 = 0, b2 = 0;
    for (int k = 0; k < 8; k++) b0 |= lp[k] << k, b1 |= lp[8 + k] << k;
    // Column parities sit in bits 2 to 7. Bits 0 and 1 stay clear here, so the inversion below
    // stores them as ones.
    for (int k = 0; k < 6; k++) b2 |= cp[k] << (k + 2);
    return {(uint8_t)~b0, (uint8_t)~b1, (uint8_t)~b2};
}

TEST(Ecc, KnownVectors) {
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        std::vector<uint8_t> code;
    };
    std::vector<uint8_t> ramp(256), abc(256, 0);
    for (int i = 0; i < 256; i++) ramp[i] = (uint8_t)i;
    // The bytes have 3, 3 and 4 set bits, so only bytes 0 and 1 have odd parity. That sets lp0 and
    // lp1, giving 0xFC after inversion. Their XOR is 0x60, which sets cp0 to cp3: 0x3C, inverted
    // 0xC3.
    abc[0] = 0x61, abc[1] = 0x62, abc[2] = 0x63;
    const Case cases[] = {
        {"erased", std::vector<uint8_t>(256, 0xFF), {0xFF, 0xFF, 0xFF}},
        {"zeros", std::vector<uint8_t>(256, 0x00), {0xFF, 0xFF, 0xFF}},
        {"ramp", ramp, {0xFF, 0xFF, 0xFF}},
        {"abc", abc, {0xFC, 0xFF, 0xC3}},
    };
    for (const Case& c : cases) EXPECT_EQ(encode(c.data), c.code) << c.name;
}

TEST(Ecc, MatchesBitwiseDefinitionOnVariedData) {
    for (uint32_t seed = 0; seed < 200; seed++) {
        std::vector<uint8_t> d = pattern(seed, 256);
        if (seed % 3 == 1) d.assign(256, 0), d[seed % 256] = 0x80;  // a single set bit
        EXPECT_EQ(encode(d), reference_encode(d.data())) << "seed " << seed;
    }
}

// Word-aligned halves take word loads, others byte copies: both give the
// same code, and a check of the half passes at every offset.
TEST(Ecc, SameCodeAtEveryAlignment) {
    const std::vector<uint8_t> d = pattern(77, 256);
    const std::vector<uint8_t> want = reference_encode(d.data());
    // The base is 8-aligned, so the offset is the misalignment itself; the 8 spare bytes leave
    // room for a half starting at offset 7.
    alignas(8) uint8_t buf[256 + 8];
    for (int at = 0; at < 8; at++) {
        std::copy(d.begin(), d.end(), buf + at);
        uint8_t ecc[3];
        ASSERT_EQ(sm_ECCEncode(buf + at, ecc), SM_OK);
        EXPECT_EQ(std::vector<uint8_t>(ecc, ecc + 3), want) << "offset " << at;
        EXPECT_EQ(sm_ECCDecode(buf + at, ecc), SM_OK) << "offset " << at;
        EXPECT_TRUE(std::equal(d.begin(), d.end(), buf + at)) << "offset " << at;
    }
}

TEST(Ecc, RepairsOneFlippedBitAnywhere) {
    const std::vector<uint8_t> good = pattern(7, 256);
    const std::vector<uint8_t> code = encode(good);
    for (int byte = 0; byte < 256; byte++) {
        for (int bit = 0; bit < 8; bit++) {
            std::vector<uint8_t> d = good;
            d[byte] ^= (uint8_t)(1 << bit);
            // The code belongs to the unflipped data, so the decoder sees a mismatch and must
            // repair the buffer in place. ASSERT stops at the first of the 2048 positions that
            // fails.
            ASSERT_EQ(sm_ECCDecode(d.data(), code.data()), SM_OK) << byte << ":" << bit;
            ASSERT_EQ(d, good) << byte << ":" << bit;
        }
    }
}

TEST(Ecc, CorrectReportsOffsetAndByteWithoutTouchingData) {
    std::vector<uint8_t> d = pattern(3, 256);
    const std::vector<uint8_t> stored = encode(d);
    d[200] ^= 0x10;
    // This is the state before the correction call, with the flip already in it. XOR with 0x10
    // below therefore gives back the original byte.
    const std::vector<uint8_t> before = d;
    const std::vector<uint8_t> computed = encode(d);
    udword offset = 0;
    ubyte corrected = 0;
    EXPECT_EQ(sm_ECCCorrect(d.data(), stored.data(), computed.data(), &offset, &corrected), ERR_ECC_CORRECTABLE);
    EXPECT_EQ(offset, 200u);
    EXPECT_EQ(corrected, (uint8_t)(before[200] ^ 0x10));
    EXPECT_EQ(d, before);
}

TEST(Ecc, HitInStoredCodeLeavesDataAsRead) {
    const std::vector<uint8_t> good = pattern(11, 256);
    const std::vector<uint8_t> code = encode(good);
    for (int bit = 0; bit < 24; bit++) {  // bits 16 and 17 are byte 2's unused bits
        std::vector<uint8_t> stored = code;
        // A flipped data bit changes eleven parities, one in each pair, so a lone differing code
        // bit cannot come from the data.
        stored[bit / 8] ^= (uint8_t)(1 << (bit % 8));
        std::vector<uint8_t> d = good;
        EXPECT_EQ(sm_ECCDecode(d.data(), stored.data()), SM_OK) << bit;
        EXPECT_EQ(d, good) << bit;
    }
}

TEST(Ecc, TwoFlippedBitsFailAndLeaveBuffer) {
    const std::vector<uint8_t> good = pattern(5, 256);
    const std::vector<uint8_t> code = encode(good);
    struct Case {
        int byte1, bit1, byte2, bit2;
    };
    // With two flips, both parities of a pair differ where the positions differ in that address
    // bit, and neither does elsewhere. Bytes 100 and 101 at bit 2 change only LP0 and LP1, while
    // 0:0 and 255:7 change all 22.
    const Case cases[] = {{0, 0, 0, 1}, {17, 3, 17, 7}, {0, 0, 255, 7}, {100, 2, 101, 2}, {3, 5, 200, 1}};
    for (const Case& c : cases) {
        std::vector<uint8_t> d = good;
        d[c.byte1] ^= (uint8_t)(1 << c.bit1);
        d[c.byte2] ^= (uint8_t)(1 << c.bit2);
        const std::vector<uint8_t> bad = d;
        EXPECT_EQ(sm_ECCDecode(d.data(), code.data()), ERR_ECC) << c.byte1 << "/" << c.byte2;
        EXPECT_EQ(d, bad);
    }
}

TEST(Ecc, ElevenBitsOutsideTheSingleBitPatternAreNotRepaired) {
    // Eleven differing parity bits that are not one per pair come from
    // several flipped bits; the data must not be "repaired".
    std::vector<uint8_t> d = pattern(9, 256);
    const std::vector<uint8_t> before = d;
    const uint8_t stored[3] = {0xFF, 0xFF, 0xFF};
    // Eight bits differ in the first byte and three in the second, so a bare count of eleven would
    // look like a single-bit error. LP0 and LP1 both differ, though, and no column parity does.
    const uint8_t computed[3] = {0x00, 0xF8, 0xFF};  // LP0..LP10 all differ
    udword offset = 0;
    ubyte corrected = 0;
    EXPECT_EQ(sm_ECCCorrect(d.data(), stored, computed, &offset, &corrected), ERR_ECC);
    EXPECT_EQ(d, before);
}

}  // namespace
