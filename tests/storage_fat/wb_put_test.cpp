// The card engine's put: what a small file costs on the card, a put that
// fails on the way, and power cuts at every flash operation of a session
// of puts, after which every file is whole or absent.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>

#include "card/card_check.h"
#include "card/card_volume.h"
#include "card_bytes.h"
#include "wb_card.h"
#include "yxsmc.h"
#include "yxstdio/mediafat/mediafat_internal.h"

using namespace fattest;
using yx::card::CardVolume;
using yx::card::CheckReport;

namespace {

using Card = FormattedImage;

// A small file costs its data block and one rewrite of each logical block
// that holds the changed FAT sector or the entry: on a 16 MB card both FATs
// and the root share block 1; on a 64 MB card FAT 1 begins in block 1 and
// FAT 2 and the root lie in block 2.
TEST(CardPut, SmallFileCostsItsDataBlockAndOneRewritePerSystemBlock) {
    const struct {
        int model;
        udword rewrites;
    } cases[] = {{DI_16M, 2}, {DI_64M, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        Card card(c.model, "cost");
        ASSERT_EQ(card.vol.put("yx:\\", "first.bin", pattern(1024, 1)), SM_OK);
        const udword before = sm_BlockRewriteCount();
        ASSERT_EQ(card.vol.put("yx:\\", "second.bin", pattern(1024, 2)), SM_OK);
        EXPECT_EQ(sm_BlockRewriteCount() - before, c.rewrites);
        card.reopen();
        std::vector<uint8_t> back;
        ASSERT_EQ(card.vol.get("yx:\\SECOND.BIN", back), SM_OK);
        EXPECT_EQ(back, pattern(1024, 2));
    }
}

// A put that cannot finish (the PC file comes up short, the card is full)
// leaves neither a file nor taken clusters behind.
TEST(CardPut, PutThatFailsLeavesNothing) {
    Card card(DI_1M, "fail");
    const udword start = card.used();
    CardVolume::PutOptions opt;
    size_t given = 0;
    auto short_source = [&](uint8_t* buf, size_t n) {
        n = std::min<size_t>(n, 10000 - given);
        std::fill_n(buf, n, 0x5A);
        given += n;
        return n;
    };
    EXPECT_EQ(card.vol.put_from("yx:\\", "short.bin", 50000, short_source, opt), ERR_INTERNAL);
    EXPECT_EQ(card.vol.put("yx:\\", "huge.bin", pattern(2 << 20, 3)), ERR_NO_EMPTY_CLUSTER);
    card.reopen();
    YXFILEATTR a{};
    EXPECT_EQ(YxFileAttr("yx:\\SHORT.BIN", &a), ERR_NOT_FOUND);
    EXPECT_EQ(YxFileAttr("yx:\\HUGE.BIN", &a), ERR_NOT_FOUND);
    EXPECT_EQ(card.used(), start);
    CheckReport report;
    ASSERT_EQ(yx::card::check_volume(card.vol, report), SM_OK);
    EXPECT_TRUE(report.clean()) << (report.lines.empty() ? "" : report.lines[0]);
}

// Batched puts: listed only together (in order, each named to the caller),
// at the latest before any other call or a put into a pending name, and a
// batch of small files costs little more than their data blocks.
TEST(CardPut, BatchedPutsAreListedTogether) {
    Card card(DI_64M, "batch");
    std::vector<std::string> listed;
    card.vol.batch_puts(8, [&](const std::string& path, uint64_t size) {
        listed.push_back(path + " " + std::to_string(size));
    });
    const udword before = sm_BlockRewriteCount();
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(card.vol.put("yx:\\", cat({"f", std::to_string(i), ".bin"}), pattern(1024, i)), SM_OK);
    EXPECT_TRUE(listed.empty());
    YXFILEATTR a{};
    EXPECT_EQ(YxFileAttr("yx:\\F0.BIN", &a), ERR_NOT_FOUND);
    std::vector<CardVolume::Entry> entries;
    ASSERT_EQ(card.vol.list("yx:\\", entries), SM_OK);  // lists the batch first
    EXPECT_EQ(entries.size(), 5u);
    EXPECT_EQ(listed, (std::vector<std::string>{"yx:\\f0.bin 1024", "yx:\\f1.bin 1024", "yx:\\f2.bin 1024",
                                                "yx:\\f3.bin 1024", "yx:\\f4.bin 1024"}));
    EXPECT_EQ(sm_BlockRewriteCount() - before, 5u + 2u);  // the data, then FAT 1's block and block 2

    // A put into a pending name lists the batch first, so the name is seen.
    ASSERT_EQ(card.vol.put("yx:\\", "g.bin", pattern(100, 7)), SM_OK);
    EXPECT_EQ(card.vol.put("yx:\\", "g.bin", pattern(100, 8)), ERR_FILE_EXIST);
    CardVolume::PutOptions replace;
    replace.replace = true;
    const std::vector<uint8_t> g = pattern(300, 9);
    size_t pos = 0;
    ASSERT_EQ(card.vol.put_from("yx:\\", "g.bin", g.size(),
                                [&](uint8_t* buf, size_t n) {
                                    std::copy_n(g.begin() + pos, n, buf);
                                    pos += n;
                                    return n;
                                },
                                replace),
              SM_OK);
    ASSERT_EQ(card.vol.list_puts(), SM_OK);
    card.reopen();
    std::vector<uint8_t> back;
    ASSERT_EQ(card.vol.get("yx:\\G.BIN", back), SM_OK);
    EXPECT_EQ(back, g);
    ASSERT_EQ(card.vol.get("yx:\\F3.BIN", back), SM_OK);
    EXPECT_EQ(back, pattern(1024, 3));
}

// Power cut after every flash operation of a session of puts (a small
// file, one of several clusters, an empty one, a replacement), one by one
// or batched: after each cut every file is whole (the replaced one old or
// new) or absent, and the check finds nothing worse than lost clusters and
// blocks mapped twice.
class CardPutCut : public ::testing::TestWithParam<size_t> {};

TEST_P(CardPutCut, PowerCutLeavesEveryFileWholeOrAbsent) {
    Card card(DI_1M, "cut");
    const std::vector<uint8_t> old_base = pattern(5000, 1), new_base = pattern(7000, 2);
    ASSERT_EQ(card.vol.put("yx:\\", "base.bin", old_base), SM_OK);
    card.vol.close();
    const std::vector<uint8_t> start = read_host_file(card.image);
    const std::map<std::string, std::vector<uint8_t>> puts = {
        {"a.bin", pattern(700, 3)}, {"b.bin", pattern(9000, 4)}, {"c.bin", {}}};
    for (unsigned long cut = 1;; ++cut) {
        SCOPED_TRACE(cut);
        write_host_file(card.image, start);
        card.reopen();
        card.vol.batch_puts(GetParam(), {});
        yxsmc_fault_power_cut(cut, (int)(cut & 1));
        for (const auto& [name, bytes] : puts)
            if (!yxsmc_power_lost()) card.vol.put("yx:\\", name, bytes);
        if (!yxsmc_power_lost()) {
            CardVolume::PutOptions replace;
            replace.replace = true;
            size_t pos = 0;
            card.vol.put_from("yx:\\", "base.bin", new_base.size(),
                              [&](uint8_t* buf, size_t n) {
                                  std::copy_n(new_base.begin() + pos, n, buf);
                                  pos += n;
                                  return n;
                              },
                              replace);
        }
        if (!yxsmc_power_lost()) card.vol.list_puts();
        const bool lost = yxsmc_power_lost();
        card.reopen();
        auto state = [&](const std::string& name) -> std::optional<std::vector<uint8_t>> {
            std::vector<uint8_t> back;
            if (card.vol.get("yx:\\" + name, back) != SM_OK) return std::nullopt;
            return back;
        };
        for (const auto& [name, bytes] : puts) {
            const auto got = state(name);
            EXPECT_TRUE(!got || *got == bytes) << name << " holds " << got->size() << " bytes";
        }
        const auto base = state("base.bin");
        EXPECT_TRUE(!base || *base == old_base || *base == new_base) << "base.bin holds " << base->size() << " bytes";
        CheckReport report;
        ASSERT_EQ(yx::card::check_volume(card.vol, report), SM_OK);
        EXPECT_EQ(report.long_chains + report.short_chains + report.broken_chains + report.free_first +
                      report.cross_links,
                  0u)
            << (report.lines.empty() ? "" : report.lines[0]);
        if (!lost) {
            EXPECT_TRUE(base && *base == new_base);
            break;
        }
    }
}

// Each file listed at its close, and all of them listed together.
INSTANTIATE_TEST_SUITE_P(Batches, CardPutCut, ::testing::Values(size_t{1}, size_t{8}));

}  // namespace
