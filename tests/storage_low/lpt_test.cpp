// Block translation: table build from the redundant areas, placement of
// new blocks, reads cut into pieces, writes, relocation after program
// failures, and the erased-space queries.
#include <gtest/gtest.h>

#include <algorithm>

#include "card_fixture.h"

namespace {

using storage_test::pattern;
using storage_test::TestCard;

// Checks the address word both ways: building it from a logical block number, and turning a word
// read from a card back into a block number within its zone, or -1 if the word is not valid.
TEST(AddressWord, ParityAndZones) {
    struct Case {
        udword lblock;
        uword word;
    };
    // The word is 0x1000, plus the block's number within its zone shifted left by one, plus a low
    // bit that makes the count of ones even. Block 999 gives 0x17CE with nine ones, so it becomes
    // 0x17CF. Block 1000 starts the next zone at 0 again, so it shares 0x1001 with block 0; only
    // the physical zone tells them apart.
    const Case cases[] = {{0, 0x1001}, {1, 0x1002}, {999, 0x17CF}, {1000, 0x1001}, {1001, 0x1002}};
    for (const Case& c : cases) EXPECT_EQ(sm_BlockAddressWord(c.lblock), c.word) << c.lblock;
    EXPECT_EQ(sm_AddressBlockInZone(0x1002), 1);
    EXPECT_EQ(sm_AddressBlockInZone(0x1003), -1);  // parity wrong
    // 0xFFFF and 0 both have an even number of ones, so parity alone would let them through; they
    // fail because the bits above the block number do not have the 0x1000 pattern.
    EXPECT_EQ(sm_AddressBlockInZone(0xFFFF), -1);
    EXPECT_EQ(sm_AddressBlockInZone(0), -1);
}

// Restamps the same physical block with each status and rebuilds, so the table has to follow what
// the card says now and keep nothing from the round before.
TEST(TableBuild, StatusByteDecidesBadBlocks) {
    struct Case {
        uint8_t status;
        uword expect;
    };
    // One cleared bit in the status byte is tolerated (0xFE, 0x7F), as a single bit error must not
    // cost a good block. Two cleared bits (0xFC) already make the block bad, whatever its address
    // word says.
    const Case cases[] = {{0xFF, 0x1002},         {0xFE, 0x1002},         {0x7F, 0x1002},
                          {0xF0, INVALID_PBLOCK}, {0xFC, INVALID_PBLOCK}, {0x00, INVALID_PBLOCK}};
    TestCard card(storage_test::kDI_16M);
    for (const Case& c : cases) {
        card.stamp_block(7, c.status, 0x1002);
        ASSERT_EQ(card.rebuild(), SM_OK);
        EXPECT_EQ(sm_PBlockEntry(0, 7), c.expect) << std::hex << (int)c.status;
        // A logical block without a physical one is reported as 0, which is why physical block 0
        // can never stand for a mapping.
        EXPECT_EQ(YxGetPbaFromLba(1), c.expect == INVALID_PBLOCK ? 0u : 7u);
    }
}

// Stamps one block for each way an address word can be treated, then checks both the lookups and
// the census, so a block that is skipped by the mapping must still be counted in the right class.
TEST(TableBuild, ParityZonesAndTheHigherBlockRule) {
    TestCard card(storage_test::kDI_32M);
    card.stamp_block(10, 0xFF, 0x1003);    // bad parity
    // A zone has 1024 physical but 1000 logical blocks: 1030 / 1024 is zone 1, and word 0x1001 is
    // number 0 in it, hence logical block 1 * 1000 + 0.
    card.stamp_block(1030, 0xFF, 0x1001);  // zone 1: logical block 1000
    card.stamp_block(40, 0xFF, 0x1002);
    card.stamp_block(900, 0xFF, 0x1002);  // same address, the higher block wins
    card.stamp_block(11, 0xFF, 0x0000);   // the CIS block's address
    ASSERT_EQ(card.rebuild(), SM_OK);
    EXPECT_EQ(YxGetPbaFromLba(1000), 1030u);
    EXPECT_EQ(YxGetPbaFromLba(1), 900u);
    EXPECT_EQ(YxGetPbaFromLba(0), 0u);
    sBLOCK_CENSUS c;
    ASSERT_EQ(sm_LPTCensus(0, &c), SM_OK);
    EXPECT_EQ(c.mapped, 2u);
    EXPECT_EQ(c.cis, 1u);
    EXPECT_EQ(c.unmapped, 2u);  // the parity failure and the losing twin
    // The five stamped blocks are 2 mapped, 1 CIS and 2 unmapped; each of the other 2043 counts as
    // free.
    EXPECT_EQ(c.free, 2048u - 5u);
}

// Address word of block n of a zone, n up to 1023 (past the zone's 1000
// logical blocks when damaged).
uint16_t address_word(unsigned n) {
    // For n = 6 this is 0x100C, three ones, so the parity bit makes it 0x100D. The largest n,
    // 1023, shifts to 0x7FE and still stays clear of the 0x1000 bit.
    unsigned w = 0x1000 | n << 1;
    return (uint16_t)(w | __builtin_parity(w));
}

// The table is built zone by zone as blocks are asked for; whatever zone
// comes first, the mapping is the one a build of the whole card gives: a
// zone-0 block whose word names block 1005 maps logical block 1005 unless
// a zone-1 block (a higher one) claims it.
TEST(TableBuild, ZonesBuiltInAnyOrderMapAsTheWholeCard) {
    // Round 0 asks for a zone-1 block first, round 1 for a zone-0 block. Each round needs its own
    // card and rebuild, since a zone already built would hide the effect of the order.
    for (int order = 0; order < 2; ++order) {
        SCOPED_TRACE(order);
        TestCard card(storage_test::kDI_64M);
        card.stamp_block(20, 0xFF, address_word(1005));
        card.stamp_block(21, 0xFF, address_word(1006));
        card.stamp_block(1100, 0xFF, address_word(6));  // zone 1: logical block 1006
        card.stamp_block(3500, 0xFF, address_word(7));  // zone 3: logical block 3007
        ASSERT_EQ(card.rebuild(), SM_OK);
        if (order == 1) {
            EXPECT_EQ(YxGetPbaFromLba(5), 0u);  // zone 0 first
        }
        EXPECT_EQ(YxGetPbaFromLba(1005), 20u);
        // Blocks 21 and 1100 both name logical block 1006: 0 * 1000 + 1006 and 1 * 1000 + 6. The
        // higher physical block wins, even when zone 0 was built first and block 21 had no rival
        // yet.
        EXPECT_EQ(YxGetPbaFromLba(1006), 1100u);
        EXPECT_EQ(YxGetPbaFromLba(3007), 3500u);
        // Losing the logical block does not change the loser's own entry: it keeps the address
        // word read from the card, and the census counts it as unmapped, not as free.
        EXPECT_EQ(sm_PBlockEntry(0, 21), address_word(1006));
        sBLOCK_CENSUS c;
        ASSERT_EQ(sm_LPTCensus(0, &c), SM_OK);
        EXPECT_EQ(c.mapped, 3u);
        EXPECT_EQ(c.unmapped, 1u);  // block 21, which lost to block 1100
    }
}

// On a freshly formatted card the first placement of logical block 0 takes physical block 3, and
// the physical entry at once holds the matching address word, before any data is written.
TEST(Placement, FirstBlockZeroLandsFromBlockThreeUp) {
    TestCard card(storage_test::kDI_16M);
    ASSERT_EQ(smlFormatVol(0, LPT_FORMAT_NORMAL, nullptr), SM_OK);
    udword changed = 0;
    ASSERT_EQ(smlGetNewSpecifiedBlock(0, 0, &changed), SM_OK);
    EXPECT_EQ(YxGetPbaFromLba(0), 3u);
    EXPECT_EQ(sm_PBlockEntry(0, 3), 0x1001);
}

TEST(Placement, NewBlocksStayInTheirZone) {
    TestCard card(storage_test::kDI_32M);
    ASSERT_EQ(card.rebuild(), SM_OK);
    // The list sits on the zone borders: 999 is the last logical block of zone 0 and 1000 the
    // first of zone 1. Placing a block in another zone would change its meaning, because the
    // address word holds only the number within the zone.
    for (udword lb : {0u, 5u, 999u, 1000u, 1999u}) {
        udword changed = 0;
        ASSERT_EQ(smlGetNewSpecifiedBlock(0, lb, &changed), SM_OK);
        const udword pb = YxGetPbaFromLba(lb);
        EXPECT_EQ(pb / 1024, lb / 1000) << lb;
        EXPECT_NE(pb, 0u);
    }
    udword changed = 0;
    // Two zones of 1000 logical blocks end at 1999, so 2000 is the first number refused.
    EXPECT_EQ(smlGetNewSpecifiedBlock(0, 2000, &changed), ERR_INVALID_PARAM);
}

// Follows the order of calls for a rewrite: get a new block, which moves the mapping and reports
// the old block in changed, then write, and discard the old block last. Until the discard the old
// data can still be read through its physical number.
TEST(Placement, RewriteReportsThePreviousBlockWhichKeepsItsData) {
    TestCard card(storage_test::kDI_1M);
    ASSERT_EQ(smlFormatVol(0, LPT_FORMAT_NORMAL, nullptr), SM_OK);
    udword changed = 0;
    ASSERT_EQ(smlGetNewSpecifiedBlock(0, 9, &changed), SM_OK);
    const udword first = YxGetPbaFromLba(9);
    const std::vector<uint8_t> d = pattern(1, 512);
    ASSERT_EQ(smlWriteBlock(0, 9, 0, d.data(), 512), SM_OK);
    ASSERT_EQ(smlGetNewSpecifiedBlock(0, 9, &changed), SM_OK);
    EXPECT_EQ(changed, first);
    EXPECT_NE(YxGetPbaFromLba(9), first);
    std::vector<uint8_t> back(512);
    ASSERT_EQ(smlReadPhysBlock(0, first, 0, back.data(), 512), SM_OK);
    EXPECT_EQ(back, d);
    ASSERT_EQ(smlDiscardPhysBlock(0, first), SM_OK);
    EXPECT_EQ(sm_PBlockEntry(0, first), UNUSED_PBLOCK);
    // Physical block 0 is refused, and so is 256, the first one past this card's 256 blocks.
    EXPECT_EQ(smlDiscardPhysBlock(0, 0), ERR_INVALID_BLOCK);
    EXPECT_EQ(smlDiscardPhysBlock(0, 256), ERR_INVALID_BLOCK);
}

// Here both the old and the new block carry logical block 9's address word, as after a rewrite
// stopped just before its discard. If the failed erase left the old block unmarked, the next table
// build would find two claims and might pick the stale one.
TEST(Placement, DiscardThatCannotEraseRetiresTheBlock) {
    TestCard card(storage_test::kDI_1M);
    ASSERT_EQ(smlFormatVol(0, LPT_FORMAT_NORMAL, nullptr), SM_OK);
    udword changed = 0;
    ASSERT_EQ(smlGetNewSpecifiedBlock(0, 9, &changed), SM_OK);
    const std::vector<uint8_t> d = pattern(1, 512);
    ASSERT_EQ(smlWriteBlock(0, 9, 0, d.data(), 512), SM_OK);
    ASSERT_EQ(smlGetNewSpecifiedBlock(0, 9, &changed), SM_OK);
    ASSERT_EQ(smlWriteBlock(0, 9, 0, d.data(), 512), SM_OK);
    // The next card operation fails, which is the erase inside the discard. The discard still
    // reports SM_OK, since the block is out of use either way.
    yxsmc_fault_fail_op(1);
    ASSERT_EQ(smlDiscardPhysBlock(0, changed), SM_OK);
    const udword current = YxGetPbaFromLba(9);
    // The rebuild takes the table from the card again, so the checks after it prove that the bad
    // mark was written to the card and not just kept in memory.
    ASSERT_EQ(card.rebuild(), SM_OK);
    EXPECT_EQ(sm_PBlockEntry(0, changed), INVALID_PBLOCK);  // never mapped again
    EXPECT_EQ(YxGetPbaFromLba(9), current);
}

// A search that finds nothing must leave the mapping alone: the block's only copy is still in
// physical block 100, whose word 0x1008 names logical block 4.
TEST(Placement, NoFreeBlockKeepsTheLogicalBlockWhereItWas) {
    TestCard card(storage_test::kDI_1M);
    // Every block but one is bad; that one holds logical block 4.
    for (unsigned b = 0; b < 256; b++) card.stamp_block(b, b == 100 ? 0xFF : 0x00, b == 100 ? 0x1008 : 0xFFFF);
    ASSERT_EQ(card.rebuild(), SM_OK);
    ASSERT_EQ(YxGetPbaFromLba(4), 100u);
    // Starts at 7 so that the 0 expected below shows the call cleared it; a caller must not take a
    // leftover number for a block to discard.
    udword changed = 7;
    EXPECT_EQ(smlGetNewSpecifiedBlock(0, 4, &changed), ERR_NO_EMPTY_BLOCK);
    EXPECT_EQ(changed, 0u);
    EXPECT_EQ(YxGetPbaFromLba(4), 100u);
}

// Every free block fails to erase. Each is retired as it fails, with or
// without a pool buffer for its mark, so the search runs out of blocks and
// the logical block stays where it was.
TEST(Placement, BlocksThatWillNotEraseAreRetiredEvenWithAnEmptyPool) {
    for (bool empty_pool : {true, false}) {
        SCOPED_TRACE(empty_pool ? "empty pool" : "buffers free");
        TestCard card(storage_test::kDI_1M);
        // These three are the only free blocks; block 100 holds logical block 4 and the rest are
        // stamped bad, so the search has to try and retire all three before it gives up.
        const unsigned failing[] = {30, 31, 32};
        for (unsigned b = 0; b < 256; b++) {
            const bool free = std::find(std::begin(failing), std::end(failing), b) != std::end(failing);
            card.stamp_block(b, b == 100 || free ? 0xFF : 0x00, b == 100 ? 0x1008 : 0xFFFF);
        }
        ASSERT_EQ(card.rebuild(), SM_OK);
        for (unsigned b : failing) yxsmc_fault_fail_block(b);
        std::vector<ubyte*> held;
        if (empty_pool)
            for (ubyte* b; (b = smbAllocBuf()) != nullptr;) held.push_back(b);
        udword changed = 7;
        EXPECT_EQ(smlGetNewSpecifiedBlock(0, 4, &changed), ERR_NO_EMPTY_BLOCK);
        // The buffers go back before the next round, which needs a pool that is not empty.
        for (ubyte* b : held) smbFreeBuf(b);
        EXPECT_EQ(changed, 0u);
        EXPECT_EQ(YxGetPbaFromLba(4), 100u);
        // Looked up without a rebuild: a block must be out of use in the current table even if no
        // buffer was available to prepare its mark, or the search would keep coming back to it.
        for (unsigned b : failing) EXPECT_EQ(sm_PBlockEntry(0, b), INVALID_PBLOCK) << b;
    }
}

TEST(Reading, HeadAndTailOfAShortReadAreNotChecked) {
    // 700 bytes at offset 100 on a 256-byte page card: head 156 + 256,
    // tail 256 + 32, no whole sector, so a flipped bit is delivered as read.
    TestCard card(storage_test::kDI_1M);
    ASSERT_EQ(smlFormatVol(0, LPT_FORMAT_NORMAL, nullptr), SM_OK);
    udword changed = 0;
    ASSERT_EQ(smlGetNewSpecifiedBlock(0, 2, &changed), SM_OK);
    const std::vector<uint8_t> d = pattern(3, 1024);
    ASSERT_EQ(smlWriteBlock(0, 2, 0, d.data(), 1024), SM_OK);
    const udword pb = YxGetPbaFromLba(2);
    // Sector 1, byte 10 is byte 522 of the block, inside the tail that begins at 512.
    yxsmc_fault_flip_bit(card.data_offset(pb, 1, 10), 0);
    std::vector<uint8_t> back(700);
    ASSERT_EQ(smlReadBlock(0, 2, 100, back.data(), 700), SM_OK);
    std::vector<uint8_t> expect(d.begin() + 100, d.begin() + 800);
    // The read began at offset 100, so byte 522 of the block lands at index 422 of the result.
    expect[512 + 10 - 100] ^= 1;
    EXPECT_EQ(back, expect);
    yxsmc_fault_reset();
}

TEST(Reading, WholeSectorsAreRepairedAndUncorrectableOnesReported) {
    TestCard card(storage_test::kDI_4M);
    ASSERT_EQ(smlFormatVol(0, LPT_FORMAT_NORMAL, nullptr), SM_OK);
    udword changed = 0;
    ASSERT_EQ(smlGetNewSpecifiedBlock(0, 6, &changed), SM_OK);
    const std::vector<uint8_t> d = pattern(4, 3 * 512);
    ASSERT_EQ(smlWriteBlock(0, 6, 0, d.data(), d.size()), SM_OK);
    const udword pb = YxGetPbaFromLba(6);
    // Two bits in one half of sector 1: reported, yet every sector is delivered.
    card.poke(card.data_offset(pb, 1, 5), d[512 + 5] ^ 0x03);
    std::vector<uint8_t> back(d.size());
    // The error does not end the read: sectors 0 and 2 are compared below, while the damaged
    // sector 1 is left out because its content is not promised.
    EXPECT_EQ(smlReadBlock(0, 6, 0, back.data(), back.size()), ERR_ECC);
    EXPECT_TRUE(std::equal(d.begin(), d.begin() + 512, back.begin()));
    EXPECT_TRUE(std::equal(d.begin() + 1024, d.end(), back.begin() + 1024));
    // Through the logical sector form, sector 2 alone is clean.
    std::vector<uint8_t> one(512);
    // Blocks of this card have 16 sectors, so this is logical sector 98. Reading it alone gives
    // SM_OK, as the error belongs to sector 1 and not to the block.
    EXPECT_EQ(smlReadSector(0, 6 * 16 + 2, 0, one.data(), 512), SM_OK);
    EXPECT_TRUE(std::equal(d.begin() + 1024, d.end(), one.begin()));
}

// The one-pass sector read a block rewrite copies with: for every kind of
// sector, on both page sizes, the same bytes and result as the erased test
// followed by the checked read it stands for.
TEST(Reading, OnePassSectorReadAgreesWithErasedTestAndCheckedRead) {
    struct Case {
        const char* what;
        storage_test::Chip chip;
        unsigned sector;  // 0, 1: programmed; 2: left erased
        int flip_bits;    // bits flipped in the first half's data: 1 repaired, 2 reported
    };
    const Case cases[] = {
        {"512-byte pages, clean", storage_test::kDI_16M, 1, 0},
        {"512-byte pages, one bit repaired", storage_test::kDI_16M, 1, 1},
        {"512-byte pages, two bits reported", storage_test::kDI_16M, 0, 2},
        {"512-byte pages, erased", storage_test::kDI_16M, 2, 0},
        {"256-byte pages, clean", storage_test::kDI_1M, 0, 0},
        {"256-byte pages, one bit repaired", storage_test::kDI_1M, 1, 1},
        {"256-byte pages, erased", storage_test::kDI_1M, 2, 0},
    };
    for (const Case& c : cases) {
        TestCard card(c.chip);
        ASSERT_EQ(smlFormatVol(0, LPT_FORMAT_NORMAL, nullptr), SM_OK) << c.what;
        udword changed = 0;
        ASSERT_EQ(smlGetNewSpecifiedBlock(0, 4, &changed), SM_OK) << c.what;
        const std::vector<uint8_t> d = pattern(7, 2 * 512);
        ASSERT_EQ(smlWriteBlock(0, 4, 0, d.data(), d.size()), SM_OK) << c.what;
        const udword pb = YxGetPbaFromLba(4);
        for (int b = 0; b < c.flip_bits; ++b) {
            // Byte 40 lies in the first 256-byte half, and both flips of a two-bit case hit this
            // same byte. The code corrects one wrong bit per half, so two in one half can only be
            // reported.
            const size_t at = card.data_offset(pb, c.sector, 40);
            card.poke(at, card.peek(at) ^ (uint8_t)(1u << b));
        }
        const int erased = smlIsPhysSectorErased(0, pb, c.sector);
        // The reference result starts as 0xFF, which is what an erased sector must deliver, and is
        // overwritten only if the sector is programmed. The buffer under test starts as 0, so a
        // call that leaves it unfilled shows up.
        std::vector<uint8_t> expect(512, 0xFF);
        ERR_CODE expect_err = SM_OK;
        if (!erased) expect_err = smlReadPhysBlock(0, pb, c.sector * 512, expect.data(), 512);
        std::vector<uint8_t> got(512, 0);
        int got_erased = -1;
        EXPECT_EQ(sm_ReadPhysSectorOrErased(0, pb, c.sector, got.data(), &got_erased), expect_err) << c.what;
        EXPECT_EQ(got_erased, erased) << c.what;
        EXPECT_EQ(got, expect) << c.what;
        // These two check the reference path against the case itself; otherwise both paths could
        // agree on the same wrong answer.
        EXPECT_EQ(erased, c.sector == 2) << c.what;
        EXPECT_EQ(expect_err, c.flip_bits == 2 ? ERR_ECC : SM_OK) << c.what;
    }
    TestCard card(storage_test::kDI_1M);
    ASSERT_EQ(card.rebuild(), SM_OK);
    ubyte buf[512];
    int erased = 0;
    EXPECT_EQ(sm_ReadPhysSectorOrErased(0, 0, 0, buf, &erased), ERR_INVALID_BLOCK);
    EXPECT_EQ(sm_ReadPhysSectorOrErased(0, 256, 0, buf, &erased), ERR_INVALID_BLOCK);
    // A block here has 8 sectors, so sector 16 is past its end. A bad sector number gives
    // ERR_INVALID_PARAM, a bad block number ERR_INVALID_BLOCK.
    EXPECT_EQ(sm_ReadPhysSectorOrErased(0, 5, 16, buf, &erased), ERR_INVALID_PARAM);
}

// Separates the two kinds of refusal on an empty card: logical block 3 is a valid number with
// nothing mapped to it, while 250 is no logical block of this card at all.
TEST(Reading, UnmappedAndOutOfRangeBlocks) {
    TestCard card(storage_test::kDI_1M);
    ASSERT_EQ(card.rebuild(), SM_OK);
    ubyte buf[512];
    EXPECT_EQ(smlReadBlock(0, 3, 0, buf, 512), ERR_INVALID_BLOCK);
    EXPECT_EQ(smlReadBlock(0, 250, 0, buf, 512), ERR_INVALID_PARAM);
    EXPECT_EQ(smlReadPhysBlock(0, 0, 0, buf, 512), ERR_INVALID_BLOCK);
    EXPECT_EQ(smlReadPhysBlock(0, 256, 0, buf, 512), ERR_INVALID_BLOCK);
    // The read would start at 4086 and end at 4106, 10 bytes past the 4096 of the block; it is
    // refused whole and not cut short.
    EXPECT_EQ(smlReadPhysBlock(0, 5, 8 * 512 - 10, buf, 20), ERR_INVALID_PARAM);  // past the block
    EXPECT_EQ(smlWriteBlock(0, 3, 0, buf, 512), ERR_INVALID_BLOCK);
    EXPECT_EQ(smlTouchBlock(0, 3), ERR_INVALID_BLOCK);
    // Unlike reading, writing and touching, erasing an unmapped block answers ERR_INVALID_PARAM.
    EXPECT_EQ(smlEraseBlock(0, 3), ERR_INVALID_PARAM);
    EXPECT_EQ(smlReadBlock(1, 3, 0, buf, 512), ERR_INVALID_PARAM);
}

TEST(Writing, ProgramFailureInThirdOfFourSectorsRelocates) {
    TestCard card(storage_test::kDI_16M);
    ASSERT_EQ(smlFormatVol(0, LPT_FORMAT_NORMAL, nullptr), SM_OK);
    udword changed = 0;
    ASSERT_EQ(smlGetNewSpecifiedBlock(0, 12, &changed), SM_OK);
    const udword old_pb = YxGetPbaFromLba(12);
    const std::vector<uint8_t> d = pattern(5, 4 * 512);
    // With 512-byte pages each sector is one program operation, so sectors 0 and 1 are already in
    // the old block when sector 2 fails. The write still succeeds, and all four sectors must be
    // found in the new block.
    yxsmc_fault_fail_op(3);
    ASSERT_EQ(smlWriteBlock(0, 12, 0, d.data(), d.size()), SM_OK);
    const udword new_pb = YxGetPbaFromLba(12);
    EXPECT_NE(new_pb, old_pb);
    std::vector<uint8_t> back(d.size());
    ASSERT_EQ(smlReadBlock(0, 12, 0, back.data(), back.size()), SM_OK);
    EXPECT_EQ(back, d);
    // Up to here the table in memory was tested. After the rebuild the same answers must come from
    // the card: the old block marked bad, the new one carrying the address word.
    ASSERT_EQ(card.rebuild(), SM_OK);
    EXPECT_EQ(card.spare(old_pb, 0)[SPARE_BLOCK_STATUS], SM_INVALID_BLOCK_MARK);
    EXPECT_EQ(sm_PBlockEntry(0, old_pb), INVALID_PBLOCK);
    EXPECT_EQ(YxGetPbaFromLba(12), new_pb);
    ASSERT_EQ(smlReadBlock(0, 12, 0, back.data(), back.size()), SM_OK);
    EXPECT_EQ(back, d);
}

TEST(Writing, RelocationCopiesTheSectorsAlreadyInTheBlock) {
    TestCard card(storage_test::kDI_4M);
    ASSERT_EQ(smlFormatVol(0, LPT_FORMAT_NORMAL, nullptr), SM_OK);
    udword changed = 0;
    ASSERT_EQ(smlGetNewSpecifiedBlock(0, 1, &changed), SM_OK);
    const std::vector<uint8_t> early = pattern(6, 2 * 512), late = pattern(7, 512);
    ASSERT_EQ(smlWriteBlock(0, 1, 0, early.data(), early.size()), SM_OK);
    // The fault is set only after the early sectors are written, so they are sound and the late
    // write is the one that forces the move.
    yxsmc_fault_fail_block(YxGetPbaFromLba(1));
    ASSERT_EQ(smlWriteBlock(0, 1, 5 * 512, late.data(), late.size()), SM_OK);
    yxsmc_fault_reset();
    ASSERT_EQ(card.rebuild(), SM_OK);
    std::vector<uint8_t> back(512);
    for (int s = 0; s < 2; s++) {
        ASSERT_EQ(smlReadBlock(0, 1, s * 512, back.data(), 512), SM_OK);
        EXPECT_TRUE(std::equal(back.begin(), back.end(), early.begin() + s * 512)) << s;
    }
    ASSERT_EQ(smlReadBlock(0, 1, 5 * 512, back.data(), 512), SM_OK);
    EXPECT_EQ(back, late);
    // Sectors 2 to 4 were never written and must still be erased in the new block. A copy that
    // programmed them with 0xFF would use them up for later writes.
    EXPECT_TRUE(smlIsSpaceAvailable(0, 1, 2 * 512, 3 * 512));
}

// Moving a block needs a buffer to copy through. Without one the write fails, but what was written
// before, the mapping and the number of free blocks must all be as they were.
TEST(Writing, RelocationWithAnEmptyPoolKeepsTheOldBlock) {
    TestCard card(storage_test::kDI_4M);
    ASSERT_EQ(smlFormatVol(0, LPT_FORMAT_NORMAL, nullptr), SM_OK);
    udword changed = 0;
    ASSERT_EQ(smlGetNewSpecifiedBlock(0, 2, &changed), SM_OK);
    const udword old_pb = YxGetPbaFromLba(2);
    const std::vector<uint8_t> kept = pattern(8, 512), next = pattern(9, 512);
    ASSERT_EQ(smlWriteBlock(0, 2, 0, kept.data(), 512), SM_OK);
    sBLOCK_CENSUS before;
    ASSERT_EQ(sm_LPTCensus(0, &before), SM_OK);
    // Holding these buffers empties the pool just for the write; they are released before the
    // checks.
    ubyte* held[3] = {smbAllocBuf(), smbAllocBuf(), smbAllocBuf()};
    yxsmc_fault_fail_op(1);
    EXPECT_EQ(smlWriteBlock(0, 2, 512, next.data(), 512), ERR_OUT_OF_MEMORY);
    for (ubyte* b : held) smbFreeBuf(b);
    EXPECT_EQ(YxGetPbaFromLba(2), old_pb);
    sBLOCK_CENSUS after;
    ASSERT_EQ(sm_LPTCensus(0, &after), SM_OK);
    EXPECT_EQ(after.free, before.free);  // the block it was moving to is free again
    std::vector<uint8_t> back(512);
    ASSERT_EQ(smlReadBlock(0, 2, 0, back.data(), 512), SM_OK);
    EXPECT_EQ(back, kept);
    // Once more from the card: the abandoned target block must not have kept a claim to logical
    // block 2.
    ASSERT_EQ(card.rebuild(), SM_OK);
    EXPECT_EQ(YxGetPbaFromLba(2), old_pb);
}

TEST(Writing, ShortLastSectorIsPaddedNotReadPastTheBuffer) {
    TestCard card(storage_test::kDI_1M);
    ASSERT_EQ(smlFormatVol(0, LPT_FORMAT_NORMAL, nullptr), SM_OK);
    udword changed = 0;
    ASSERT_EQ(smlGetNewSpecifiedBlock(0, 0, &changed), SM_OK);
    const std::vector<uint8_t> d = pattern(10, 600);  // one sector and 88 bytes
    ASSERT_EQ(smlWriteBlock(0, 0, 0, d.data(), 600), SM_OK);
    std::vector<uint8_t> back(1024);
    ASSERT_EQ(smlReadBlock(0, 0, 0, back.data(), 1024), SM_OK);
    EXPECT_TRUE(std::equal(d.begin(), d.end(), back.begin()));
    // The last sector holds 88 bytes of data and 424 of padding. The padding is 0xFF, the erased
    // value.
    for (size_t i = 600; i < 1024; i++) ASSERT_EQ(back[i], 0xFF) << i;
    // The write would end at 3584 + 1024 = 4608, past 4096. The vector holds only 600 bytes, so
    // the range has to be refused before any data is read.
    EXPECT_EQ(smlWriteBlock(0, 0, 7 * 512, d.data(), 1024), ERR_INVALID_PARAM);  // past the block
}

TEST(ErasedSpace, QueriesAndTouch) {
    TestCard card(storage_test::kDI_1M);
    ASSERT_EQ(smlFormatVol(0, LPT_FORMAT_NORMAL, nullptr), SM_OK);
    EXPECT_FALSE(smlIsSpaceAvailable(0, 5, 0, 512));  // no physical block yet
    udword changed = 0;
    ASSERT_EQ(smlGetNewSpecifiedBlock(0, 5, &changed), SM_OK);
    const udword pb = YxGetPbaFromLba(5);
    const std::vector<uint8_t> d = pattern(11, 512);
    ASSERT_EQ(smlWriteBlock(0, 5, 2 * 512, d.data(), 512), SM_OK);
    EXPECT_TRUE(smlIsPhysSectorErased(0, pb, 1));
    EXPECT_FALSE(smlIsPhysSectorErased(0, pb, 2));
    // A sector past the block's end is answered as not erased, so a caller never takes it for free
    // space.
    EXPECT_FALSE(smlIsPhysSectorErased(0, pb, 8));
    EXPECT_TRUE(smlIsSpaceAvailable(0, 5, 0, 1024));
    EXPECT_FALSE(smlIsSpaceAvailable(0, 5, 1000, 100));  // touches sectors 1 and 2
    // Starts at 1543 and is 2553 bytes long, so it ends exactly at 4096: a range up to the last
    // byte of the block is allowed, and starting inside a sector is too.
    EXPECT_TRUE(smlIsSpaceAvailable(0, 5, 3 * 512 + 7, 5 * 512 - 7));
    // Touching writes the address word into the redundant area of all 8 sectors, high byte first,
    // and leaves the data alone. Byte 13 stays erased except in sector 2, the one sector that was
    // written with data.
    ASSERT_EQ(smlTouchBlock(0, 5), SM_OK);
    for (unsigned s = 0; s < 8; s++) {
        const std::vector<uint8_t> sp = card.spare(pb, s);
        EXPECT_EQ(sp[6], 0x10);
        EXPECT_EQ(sp[7], 0x0B);  // logical block 5: 0x100A plus parity
        if (s != 2) {
            EXPECT_EQ(sp[13], 0xFF);
        }
    }
    std::vector<uint8_t> back(512);
    ASSERT_EQ(smlReadBlock(0, 5, 2 * 512, back.data(), 512), SM_OK);
    EXPECT_EQ(back, d);
    ASSERT_EQ(smlEraseBlock(0, 5), SM_OK);
    EXPECT_TRUE(smlIsPhysSectorErased(0, pb, 2));
    EXPECT_EQ(smlOptimizeVol(0, 0), SM_OK);
}

// Four zones give 4 * 1024 physical and 4 * 1000 logical blocks. The sector total counts logical
// blocks only: 4000 * 32 = 128000.
TEST(Geometry, DeviceInfoRows) {
    TestCard card(storage_test::kDI_64M);
    const sDEV_INFO* info = nullptr;
    ASSERT_EQ(smlGetDeviceInfo(0, &info), SM_OK);
    EXPECT_EQ(info->PBpV, 4096u);
    EXPECT_EQ(info->LBpV, 4000u);
    EXPECT_EQ(info->allS, 128000u);
    EXPECT_EQ(info->SpB, 32u);
}

}  // namespace
