// Randomized rewrites of logical blocks under program and erase failures
// and power cuts, checked against a model of every logical block after
// each table rebuild.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "card_fixture.h"

namespace {

using storage_test::Chip;
using storage_test::pattern;
using storage_test::TestCard;

using Block = std::vector<uint8_t>;

constexpr udword kBlocks = 24;

// Drives the card through the sml calls and hands the expected content back to the test, which
// keeps the model. The tests draw their fault choices from the same seeded rng, so adding or
// removing a draw anywhere changes the rest of the run.
class Workload {
public:
    Workload(TestCard& card, uint32_t seed) : rng(seed), card_(card) {}

    udword block_bytes() const { return card_.info().SpB * 512; }
    udword pick_block() { return std::uniform_int_distribution<udword>(0, kBlocks - 1)(rng); }

    // The file system's way of rewriting a block: a new physical block, the
    // new content, then the old block discarded.
    Block rewrite(udword lb) {
        const udword sectors = std::uniform_int_distribution<udword>(1, card_.info().SpB)(rng);
        // Sectors past the written ones must read back as 0xFF, so the expected content covers the
        // whole block and can be compared in one go.
        Block content(block_bytes(), 0xFF);
        const Block data = pattern(rng(), sectors * 512);
        std::copy(data.begin(), data.end(), content.begin());
        udword changed = 0;
        EXPECT_EQ(smlGetNewSpecifiedBlock(0, lb, &changed), SM_OK);
        // Sector 0 last, so the new block shows only once it is complete.
        if (sectors > 1) {
            // Three sectors, for example, go out as 1024 bytes at offset 512 and then 512 bytes at
            // 0. With one sector the length here would be 0, so the call is skipped.
            EXPECT_EQ(smlWriteBlock(0, lb, 512, data.data() + 512, data.size() - 512), SM_OK);
        }
        EXPECT_EQ(smlWriteBlock(0, lb, 0, data.data(), 512), SM_OK);
        // A value still 0 means there is no old block to discard. Discarding comes last so that a
        // cut at any earlier point leaves the old content on the card.
        if (changed) {
            EXPECT_EQ(smlDiscardPhysBlock(0, changed), SM_OK);
        }
        return content;
    }

    // Adds one sector into an erased sector of the block, in place.
    void append(udword lb, Block& content) {
        // Takes the first free sector; when the block is full, neither the card nor the model
        // changes.
        for (udword s = 0; s < card_.info().SpB; s++) {
            if (!smlIsSpaceAvailable(0, lb, s * 512, 512)) continue;
            const Block data = pattern(rng(), 512);
            EXPECT_EQ(smlWriteBlock(0, lb, s * 512, data.data(), 512), SM_OK);
            // The content is the model's own entry, passed by reference, so this updates the model
            // too.
            std::copy(data.begin(), data.end(), content.begin() + s * 512);
            return;
        }
    }

    Block read(udword lb, ERR_CODE& err) {
        Block back(block_bytes());
        err = smlReadBlock(0, lb, 0, back.data(), back.size());
        return back;
    }

    std::mt19937 rng;

private:
    TestCard& card_;
};

class RandomBlocks : public ::testing::TestWithParam<Chip> {};

TEST_P(RandomBlocks, RewritesUnderProgramAndEraseFailuresMatchTheModel) {
    TestCard card(GetParam());
    ASSERT_EQ(smlFormatVol(0, LPT_FORMAT_NORMAL, nullptr), SM_OK);
    Workload w(card, 1234);
    std::map<udword, Block> model;
    for (int op = 0; op < 300; op++) {
        // One operation in three arms a failure; the 1 + keeps the argument in 1 to 6.
        if (w.rng() % 3 == 0) yxsmc_fault_fail_op(1 + w.rng() % 6);
        const udword lb = w.pick_block();
        auto it = model.find(lb);
        // A block the model doesn't know has to be rewritten first; a known one is appended to or
        // rewritten with equal chance.
        if (it != model.end() && w.rng() % 2 == 0)
            w.append(lb, it->second);
        else
            model[lb] = w.rewrite(lb);
        // The full check runs after operations 9, 19 and so on up to 299.
        if (op % 10 != 9) continue;
        // Faults are cleared first, so the remount and the reads below run without an armed
        // failure.
        yxsmc_fault_reset();
        ASSERT_EQ(card.power_cycle(), SM_OK);
        for (udword b = 0; b < kBlocks; b++) {
            ERR_CODE err;
            const Block back = w.read(b, err);
            if (!model.count(b)) {
                EXPECT_EQ(err, ERR_INVALID_BLOCK) << "op " << op << " block " << b;
                continue;
            }
            ASSERT_EQ(err, SM_OK) << "op " << op << " block " << b;
            ASSERT_EQ(back, model[b]) << "op " << op << " block " << b;
        }
    }
}

TEST_P(RandomBlocks, PowerCutsLeaveEveryBlockOldOrNew) {
    TestCard card(GetParam());
    ASSERT_EQ(smlFormatVol(0, LPT_FORMAT_NORMAL, nullptr), SM_OK);
    Workload w(card, 99);
    std::map<udword, Block> model;
    for (int session = 0; session < 40; session++) {
        yxsmc_fault_power_cut(1 + w.rng() % 60, session % 2);
        udword in_flight = 0;
        Block before, after;
        bool had_before = false;
        // Power is tested after each rewrite, so only the last one can be incomplete. The
        // variables in_flight, before and after describe that one, while the model already holds
        // its new content.
        while (!yxsmc_power_lost()) {
            in_flight = w.pick_block();
            had_before = model.count(in_flight) != 0;
            if (had_before) before = model[in_flight];
            after = w.rewrite(in_flight);
            model[in_flight] = after;
        }
        yxsmc_fault_reset();
        ASSERT_EQ(card.power_cycle(), SM_OK);
        // A cut between the write of sector 0 and the discard can leave two physical blocks for
        // one logical block. The rebuild after this call makes the reads use tables built from the
        // card as it then stands.
        YxDualMappingChk(0);
        ASSERT_EQ(card.rebuild(), SM_OK);
        for (udword b = 0; b < kBlocks; b++) {
            ERR_CODE err;
            const Block back = w.read(b, err);
            if (b == in_flight) {
                // For a block that had no content before, the old state is an invalid block, not
                // an empty one.
                const bool is_old = had_before ? (err == SM_OK && back == before) : err == ERR_INVALID_BLOCK;
                const bool is_new = err == SM_OK && back == after;
                ASSERT_TRUE(is_old || is_new) << "session " << session << " block " << b << " err " << err
                                              << " had " << had_before;
                // The model was moved to the new content before the outcome was known; if the old
                // state survived, it goes back, or later sessions would compare against data that
                // never landed.
                if (is_old && had_before) model[b] = before;
                if (is_old && !had_before) model.erase(b);
                continue;
            }
            if (!model.count(b)) {
                EXPECT_EQ(err, ERR_INVALID_BLOCK) << "session " << session << " block " << b;
                continue;
            }
            ASSERT_EQ(err, SM_OK) << "session " << session << " block " << b << " in flight " << in_flight;
            ASSERT_EQ(back, model[b]) << "session " << session << " block " << b;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Chips, RandomBlocks, ::testing::Values(storage_test::kDI_1M, storage_test::kDI_4M),
                         [](const ::testing::TestParamInfo<Chip>& info) {
                             // Test names must be unique within the suite, and every chip other
                             // than DI_1M gets the second name, so a third chip needs its own.
                             return std::string(info.param.device_index == DI_1M ? "Pages256" : "Pages512");
                         });

}  // namespace
