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

// Power cut after every flash operation of a session of puts (a small
// file, one of several clusters, an empty one, a replacement): after each
// cut every file is whole (the replaced one old or new) or absent, and the
// check finds nothing worse than lost clusters and blocks mapped twice.
TEST(CardPut, PowerCutLeavesEveryFileWholeOrAbsent) {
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

}  // namespace
