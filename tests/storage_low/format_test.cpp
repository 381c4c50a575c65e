// Physical format, CIS placement, status-byte test, and the repair of two
// physical blocks that claim one logical block.
#include <gtest/gtest.h>

#include <cstring>

#include "card_fixture.h"

namespace {

using storage_test::pattern;
using storage_test::TestCard;

// Formats small cards and then inspects the redundant bytes and the rebuilt table to see which
// blocks were erased, marked bad or given the CIS, whose first bytes are listed here. TestCard's
// stamp_block prepares blocks with a chosen status and address word before a format. The repair
// tests use lay_block after a format to put two physical blocks in dispute, then check which one
// was erased and which one the table maps. Faults are armed just before the step they should
// affect, and cleared before the card is formatted or rebuilt again.
const uint8_t kCisStart[] = {0x01, 0x03, 0xD9, 0x01, 0xFF, 0x18, 0x02, 0xDF};

TEST(BadBlockCheck, StatusBytes) {
    struct Case {
        uint8_t status;
        int bad;
    };
    // One cleared bit is tolerated, as in 0xFE and 0x7F, since a single bit may be a read error.
    // Two cleared bits, as in 0xFC, already make the block bad.
    const Case cases[] = {{0xFF, 0}, {0xFE, 0}, {0x7F, 0}, {0xFC, 1}, {0xF0, 1}, {0x00, 1}, {0x01, 1}};
    for (const Case& c : cases) EXPECT_EQ(YxBadblockCheck(c.status), c.bad) << std::hex << (int)c.status;
}

void expect_cis_in(const TestCard& card, unsigned pblock) {
    for (size_t i = 0; i < sizeof kCisStart; i++) EXPECT_EQ(card.peek(card.data_offset(pblock, 0, i)), kCisStart[i]);
    const std::vector<uint8_t> sp = card.spare(pblock, 0);
    // The block itself must stay good. Both copies of its address word are zero, which is no valid
    // logical address, so a table build does not map it.
    EXPECT_EQ(sp[5], 0xFF);
    EXPECT_EQ(sp[6], 0);
    EXPECT_EQ(sp[7], 0);
    EXPECT_EQ(sp[11], 0);
    EXPECT_EQ(sp[12], 0);
    EXPECT_EQ(card.spare(pblock, 1)[6], 0xFF);  // the rest of the block stays erased
}

TEST(Format, MarksBlockZeroAndWritesCisAboveIt) {
    for (const storage_test::Chip& chip : {storage_test::kDI_1M, storage_test::kDI_16M}) {
        TestCard card(chip);
        udword bad = 99;
        ASSERT_EQ(smlFormatVol(0, LPT_FORMAT_NORMAL, &bad), SM_OK);
        EXPECT_EQ(bad, 0u);
        // Each sector of block 0 carries the mark, not just the first.
        for (unsigned s = 0; s < card.info().SpB; s++) EXPECT_EQ(card.spare(0, s)[5], SM_INVALID_BLOCK_MARK);
        expect_cis_in(card, 1);
        // The CIS sector checks clean through the ECC.
        std::vector<uint8_t> back(512);
        ASSERT_EQ(smlReadPhysBlock(0, 1, 0, back.data(), 512), SM_OK);
        EXPECT_EQ(back[109], 0xFF);
        EXPECT_EQ(back[110], 0x00);
        ASSERT_EQ(card.rebuild(), SM_OK);
        sBLOCK_CENSUS c;
        ASSERT_EQ(sm_LPTCensus(0, &c), SM_OK);
        EXPECT_EQ(c.mapped, 0u);
        EXPECT_EQ(c.cis, 1u);
        // This is block 0. The census counts it as bad, while the format reported 0 because its
        // own count leaves block 0 out.
        EXPECT_EQ(c.bad, 1u);
    }
}

TEST(Format, CisSkipsABadBlockOne) {
    TestCard card(storage_test::kDI_16M);
    // Status 0x00 with an erased address word stands for a block that was bad from the start. The
    // CIS then goes to the next good block, and the bad one is counted.
    card.stamp_block(1, 0x00, 0xFFFF);
    udword bad = 0;
    ASSERT_EQ(smlFormatVol(0, LPT_FORMAT_NORMAL, &bad), SM_OK);
    EXPECT_EQ(bad, 1u);
    expect_cis_in(card, 2);
}

TEST(Format, NormalModeKeepsMarkedBlocksRescueModeRetestsThem) {
    TestCard card(storage_test::kDI_1M);
    card.stamp_block(20, SM_INVALID_BLOCK_MARK, 0xFFFF);  // marked by an earlier format
    card.stamp_block(21, 0x00, 0xFFFF);                   // factory bad
    card.stamp_block(22, 0x01, 0xFFFF);
    card.stamp_block(30, 0xFF, 0x1004);  // holds data
    udword bad = 0;
    ASSERT_EQ(smlFormatVol(0, LPT_FORMAT_NORMAL, &bad), SM_OK);
    // Blocks 20, 21 and 22. A normal format trusts any bad status, whoever wrote it.
    EXPECT_EQ(bad, 3u);
    EXPECT_EQ(card.spare(20, 0)[5], SM_INVALID_BLOCK_MARK);
    EXPECT_EQ(card.spare(30, 0)[6], 0xFF);  // erased

    // Armed only now, so the normal format above could still erase block 40.
    yxsmc_fault_fail_block(40);  // fails the pattern test
    ASSERT_EQ(smlFormatVol(0, LPT_FORMAT_RESCUE, &bad), SM_OK);
    yxsmc_fault_reset();
    // Rescue mode tests again only blocks whose status equals SM_INVALID_BLOCK_MARK. Other bad
    // values are left as found, because erasing them would lose the factory's mark.
    EXPECT_EQ(bad, 3u);  // 21 and 22 untouched, 40 failed, 20 back in use
    EXPECT_EQ(card.spare(20, 0)[5], 0xFF);
    EXPECT_EQ(card.spare(21, 0)[5], 0x00);
    EXPECT_EQ(card.spare(22, 0)[5], 0x01);
    EXPECT_EQ(card.peek(card.data_offset(20, 3, 0)), 0xFF);  // a passed block is erased again
    ASSERT_EQ(card.rebuild(), SM_OK);
    EXPECT_EQ(sm_PBlockEntry(0, 20), UNUSED_PBLOCK);
    EXPECT_EQ(sm_PBlockEntry(0, 21), INVALID_PBLOCK);
}

TEST(Format, RescueMarksABlockWhoseReadBackDiffers) {
    TestCard card(storage_test::kDI_1M);
    // The flip acts on reads alone, so erasing and programming block 50 succeed and only the
    // comparison of the pattern read back can expose it.
    yxsmc_fault_flip_bit(card.data_offset(50, 4, 17), 3);  // a stuck bit
    udword bad = 0;
    ASSERT_EQ(smlFormatVol(0, LPT_FORMAT_RESCUE, &bad), SM_OK);
    yxsmc_fault_reset();
    EXPECT_EQ(bad, 1u);
    EXPECT_EQ(card.spare(50, 0)[5], SM_INVALID_BLOCK_MARK);
}

TEST(Format, UnknownModeErasesNothing) {
    TestCard card(storage_test::kDI_1M);
    card.stamp_block(30, 0xFF, 0x1004);
    udword bad = 0;
    // An unknown mode is not an error: the call returns SM_OK and reports no bad blocks, so a
    // caller can't tell from the result that nothing was done.
    ASSERT_EQ(smlFormatVol(0, 7, &bad), SM_OK);
    // High byte of the stamped word 0x1004, still in place.
    EXPECT_EQ(card.spare(30, 0)[6], 0x10);
    EXPECT_EQ(bad, 0u);
}

// Writes `sectors` sectors of logical block `lb` into physical block `pb`
// directly, as the block layer would have left them.
void lay_block(TestCard& card, unsigned pb, udword lb, unsigned sectors, uint32_t seed) {
    const uword word = sm_BlockAddressWord(lb);
    for (unsigned s = 0; s < sectors; s++) {
        // Sector s gets the pattern of seed + s, so the last sector of a block laid with seed 100
        // must read back as pattern(107).
        const std::vector<uint8_t> d = pattern(seed + s, 512);
        ubyte spare[16];
        memset(spare, 0xFF, sizeof spare);
        spare[6] = spare[11] = (ubyte)(word >> 8);
        spare[7] = spare[12] = (ubyte)word;
        sm_ECCEncode(d.data(), spare + 13);
        sm_ECCEncode(d.data() + 256, spare + 8);
        // A failed ASSERT leaves only this helper. The calling test carries on with a block that
        // is laid in part.
        ASSERT_EQ(smpFlashWriteSector(0, pb * card.info().SpB + s, d.data(), spare), SM_OK);
    }
}

TEST(DualMapping, AgreeingTwinsLoseTheLowerBlock) {
    TestCard card(storage_test::kDI_1M);
    ASSERT_EQ(smlFormatVol(0, LPT_FORMAT_NORMAL, nullptr), SM_OK);
    lay_block(card, 40, 3, 8, 100);
    lay_block(card, 90, 3, 8, 200);
    // Returns 1 when it repaired something. Both blocks are full and their address words agree, so
    // the higher one is kept even though the data differ; this matches the rule the table build
    // uses.
    EXPECT_EQ(YxDualMappingChk(0), 1);
    EXPECT_EQ(card.spare(40, 0)[6], 0xFF);
    EXPECT_EQ(YxGetPbaFromLba(3), 90u);
    EXPECT_EQ(sm_PBlockEntry(0, 40), UNUSED_PBLOCK);
    EXPECT_EQ(YxDualMappingChk(0), 0);  // settled
}

TEST(DualMapping, AnInterruptedCopyIsTheOneErased) {
    // Whichever side it is on, the block holding fewer sectors loses.
    struct Case {
        unsigned full_pb, partial_pb;
    };
    // With the partial copy in block 90, the count of written sectors has to outweigh the
    // higher-block rule. With it in block 40, both point the same way.
    for (const Case c : {Case{40, 90}, Case{90, 40}}) {
        TestCard card(storage_test::kDI_1M);
        ASSERT_EQ(smlFormatVol(0, LPT_FORMAT_NORMAL, nullptr), SM_OK);
        lay_block(card, c.full_pb, 3, 8, 100);
        lay_block(card, c.partial_pb, 3, 3, 300);
        EXPECT_EQ(YxDualMappingChk(0), 1);
        EXPECT_EQ(card.spare(c.partial_pb, 0)[6], 0xFF) << c.partial_pb;
        EXPECT_EQ(YxGetPbaFromLba(3), c.full_pb);
        ASSERT_EQ(card.rebuild(), SM_OK);
        std::vector<uint8_t> back(512);
        // Sector 7 was written only in the full block, so reading it after a rebuild shows that
        // the right one survived.
        ASSERT_EQ(smlReadBlock(0, 3, 7 * 512, back.data(), 512), SM_OK);
        EXPECT_EQ(back, pattern(107, 512));
    }
}

TEST(DeleteWrongBlock, DisagreementBeforeAnyAgreedAddressErasesNothing) {
    TestCard card(storage_test::kDI_1M);
    ASSERT_EQ(smlFormatVol(0, LPT_FORMAT_NORMAL, nullptr), SM_OK);
    lay_block(card, 40, 3, 4, 100);
    lay_block(card, 90, 4, 4, 200);
    // The first sectors already name different logical blocks, 3 and 4, so nothing tells which
    // block is wrong and both are kept.
    EXPECT_EQ(YxDeleteWrongBlock(0, 40, 90, 0), UNRECOVERABLE);
    // The low bytes are 0x07 for logical block 3 and 0x08 for 4.
    EXPECT_EQ(card.spare(40, 0)[7], (uint8_t)sm_BlockAddressWord(3));
    EXPECT_EQ(card.spare(90, 0)[7], (uint8_t)sm_BlockAddressWord(4));
    // A block paired with itself, or a number beyond the card's 256 blocks, is refused with the
    // same code.
    EXPECT_EQ(YxDeleteWrongBlock(0, 40, 40, 0), UNRECOVERABLE);
    EXPECT_EQ(YxDeleteWrongBlock(0, 40, 9999, 0), UNRECOVERABLE);
}

TEST(DeleteWrongBlock, BadStatusDecides) {
    TestCard card(storage_test::kDI_1M);
    ASSERT_EQ(smlFormatVol(0, LPT_FORMAT_NORMAL, nullptr), SM_OK);
    lay_block(card, 40, 3, 2, 100);
    // Same address, length and data as block 40, so the status byte poked below is the only
    // difference.
    lay_block(card, 90, 3, 2, 100);
    card.poke(card.spare_offset(90, 1, 5), 0x00);
    EXPECT_EQ(YxDeleteWrongBlock(0, 40, 90, 0), P_NUM_WRONG);
    // Back from 0x00 to 0xFF, which only an erase of block 90 can do.
    EXPECT_EQ(card.spare(90, 1)[5], 0xFF);
    EXPECT_EQ(card.spare(40, 1)[6], 0x10);
}

}  // namespace
