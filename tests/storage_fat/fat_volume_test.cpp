// Volume layout, mount, FAT tables and block updates of the card file
// system, on freshly formatted virtual cards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "card_fixture.h"
#include "host_card_fw.h"
#include "test_machine.h"
#include "yxsmc.h"
#include "yxstdio/mediafat/mediafat_internal.h"

using namespace fattest;

namespace {

struct Layout {
    int di;
    udword fs, spc, fat, hidden, partition, fat1, root, first_cluster;
};

// The layout every card size gets from the format.
const Layout kLayouts[] = {
    {DI_1M, FS_FAT12, 8, 1, 13, 1987, 14, 16, 32},      {DI_2M, FS_FAT12, 8, 2, 11, 3989, 12, 16, 32},
    {DI_4M, FS_FAT12, 16, 2, 27, 7973, 28, 32, 48},     {DI_8M, FS_FAT12, 16, 3, 25, 15975, 26, 32, 48},
    {DI_16M, FS_FAT12, 32, 3, 41, 31959, 42, 48, 64},   {DI_32M, FS_FAT12, 32, 6, 35, 63965, 36, 48, 64},
    {DI_64M, FS_FAT12, 32, 12, 55, 127945, 56, 80, 96}, {DI_128M, FS_FAT16, 32, 32, 47, 255953, 48, 112, 128},
};

class FatLayoutTest : public ::testing::TestWithParam<Layout> {};

TEST_P(FatLayoutTest, FormatLaysOutAndMountsTheVolume) {
    const Layout& l = GetParam();
    std::string img = make_blank_image(l.di, std::string("layout") + kModels[l.di].name);
    boot_with_card(img, true);
    EXPECT_EQ(s_fatFlag[0], FAT_INITIALIZED);
    EXPECT_EQ(s_smInfo[0].pbr.file_sys_type, l.fs);
    EXPECT_EQ(s_smInfo[0].pbr.bpb.sectors_per_cluster, l.spc);
    EXPECT_EQ(s_smInfo[0].pbr.bpb.sectors_in_fat, l.fat);
    EXPECT_EQ(s_smInfo[0].mbr.partition_entry[0].start_lba_sector, l.hidden);
    EXPECT_EQ(s_smInfo[0].mbr.partition_entry[0].total_available_sectors, l.partition);
    EXPECT_EQ(s_smInfo[0].pbr.bpb.total_sectors, l.partition);
    EXPECT_EQ(s_fat1StartSector[0], l.fat1);
    EXPECT_EQ(s_fat1Sectors[0], l.fat);
    EXPECT_EQ(s_rootStartSector[0], l.root);
    EXPECT_EQ(s_rootSectors[0], 16u);
    EXPECT_EQ(s_clusterStartSector[0], l.first_cluster);
    EXPECT_EQ(l.first_cluster % l.spc, 0u);  // clusters start blocks

    std::vector<uint8_t> pbr = read_sector(l.hidden);
    bool big = l.partition > 0xFFFF;
    EXPECT_EQ(pbr[0x13] | pbr[0x14] << 8, big ? 0 : (int)l.partition);
    EXPECT_EQ((udword)(pbr[0x20] | pbr[0x21] << 8 | pbr[0x22] << 16 | pbr[0x23] << 24), big ? l.partition : 0u);
    EXPECT_EQ(std::string((const char*)&pbr[0x36], 8), l.fs == FS_FAT16 ? "FAT16   " : "FAT12   ");
    EXPECT_EQ(read_sector(0)[0x1C2], 0x01);  // also on FAT16
    std::remove(img.c_str());
}

INSTANTIATE_TEST_SUITE_P(EveryCard, FatLayoutTest, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(kModels[info.param.di].name); });

class FatCard16 : public ::testing::Test {
protected:
    void SetUp() override {
        img_ = make_blank_image(DI_16M, ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override { std::remove(img_.c_str()); }
    std::string img_;
};

TEST_F(FatCard16, PartitionAndBootRecordBytes) {
    boot_with_card(img_, false);
    udword bad = 99;
    ASSERT_EQ(YxFormat("yx:", FORMAT_NORMAL, &bad), SM_OK);
    EXPECT_EQ(bad, 0u);
    std::vector<uint8_t> mbr = read_sector(0);
    const std::vector<uint8_t> expect = {0x80, 0x02, 0x0A, 0x00, 0x01, 0x03, 0x50, 0xF3};
    EXPECT_EQ(std::vector<uint8_t>(mbr.begin() + 0x1BE, mbr.begin() + 0x1C6), expect);
    EXPECT_EQ(mbr[0x1C6], 41);
    EXPECT_EQ(mbr[0x1CA] | mbr[0x1CB] << 8, 31959);
    EXPECT_EQ(mbr[0x1FE], 0x55);
    EXPECT_EQ(mbr[0x1FF], 0xAA);
    std::vector<uint8_t> pbr = read_sector(41);
    EXPECT_EQ(pbr[0], 0xE9);
    EXPECT_EQ(std::string((const char*)&pbr[3]), "SMFS1.0");
    EXPECT_EQ(pbr[0x0D], 32);
    EXPECT_EQ(pbr[0x16], 3);
    EXPECT_EQ(pbr[0x15], 0xF8);
    EXPECT_EQ(std::string((const char*)&pbr[0x2B], 11), "           ");  // YxFormat: empty label
    std::vector<uint8_t> fat = read_sector(42);
    EXPECT_EQ(fat[0], 0xF8);
    EXPECT_EQ(fat[1], 0xFF);
    EXPECT_EQ(fat[2], 0xFF);
    EXPECT_EQ(fat[3], 0x00);
}

TEST_F(FatCard16, BlankCardIsNotFormatted) {
    boot_with_card(img_, false);
    F_HANDLE h;
    EXPECT_EQ(YxFileOpen("yx:\\a.txt", OPEN_R, &h), ERR_NOT_FORMATTED);
    udword t = 1, u = 1, f = 1;
    EXPECT_EQ(YxVolumeInfo("yx:", &t, &u, &f), ERR_NOT_FORMATTED);
    EXPECT_EQ(t + u + f, 0u);
}

// Boot records that the mount refuses: each breaks one field of a freshly
// formatted card's boot record.
TEST_F(FatCard16, BadBootRecordsReadAsNotFormatted) {
    struct Case {
        const char* what;
        unsigned offset;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"FAT32 type text", 0x36, {'F', 'A', 'T', '3', '2', ' ', ' ', ' '}},
        {"media byte F0", 0x15, {0xF0}},
        {"sector size 1024", 0x0B, {0x00, 0x04}},
        {"no FAT copies", 0x10, {0x00}},
        {"three FAT copies", 0x10, {0x03}},
        {"no root entries", 0x11, {0x00, 0x00}},
        {"zero sectors per cluster", 0x0D, {0x00}},
        {"bad signature", 0x1FE, {0x55, 0xAB}},
    };
    boot_with_card(img_, true);
    const std::vector<uint8_t> good = read_sector(41);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> pbr = good;
        for (size_t i = 0; i < c.bytes.size(); ++i) pbr[c.offset + i] = c.bytes[i];
        ASSERT_EQ(smcUpdateBlock(0, 1, (41 - 32) * 512, pbr.data(), 512), SM_OK);
        s_fatFlag[0] = FAT_NOT_INITIALIZED;
        udword n;
        EXPECT_EQ(YxDirEnumNum("yx:\\", &n), ERR_NOT_FORMATTED);
    }
    ASSERT_EQ(smcUpdateBlock(0, 1, (41 - 32) * 512, good.data(), 512), SM_OK);
    udword n;
    EXPECT_EQ(YxDirEnumNum("yx:\\", &n), SM_OK);
}

TEST_F(FatCard16, Fat12EndMarkLoadsAsLastAndIsWrittenBackAs12Bits) {
    boot_with_card(img_, true);
    std::vector<uint8_t> fat = read_sector(42);
    // Entry 2 = 0xFF8, entry 3 = 0xFF7 (bytes 3..5 of the FAT12 stream).
    fat[3] = 0xF8;
    fat[4] = 0x7F;
    fat[5] = 0xFF;
    ASSERT_EQ(smcUpdateBlock(0, 1, (42 - 32) * 512, fat.data(), 512), SM_OK);
    ASSERT_EQ(sm_FATInit(0), SM_OK);
    EXPECT_EQ(sm_GetFAT(0, 2), (udword)LAST_CLUSTER);
    EXPECT_EQ(sm_GetFAT(0, 3), (udword)DEFECTIVE_CLUSTER);
    ASSERT_EQ(YxFATUpdate("yx:"), SM_OK);
    fat = read_sector(42);
    EXPECT_EQ(fat[3], 0xFF);
    EXPECT_EQ(fat[4], 0x7F);
    EXPECT_EQ(fat[5], 0xFF);
    EXPECT_EQ(read_sector(45), fat);  // the second copy too
}

TEST_F(FatCard16, NoUpdateModeHoldsTheFatUntilUpdate) {
    boot_with_card(img_, true);
    std::vector<uint8_t> before = read_sector(42);
    ASSERT_EQ(YxNoFATUpdate("yx:"), SM_OK);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(put_file("yx:\\f" + std::to_string(i) + ".bin", pattern(20000, i)), SM_OK);
    EXPECT_EQ(read_sector(42), before);
    ASSERT_EQ(YxFATUpdate("yx:"), SM_OK);
    EXPECT_NE(read_sector(42), before);
    ASSERT_EQ(sm_FATInit(0), SM_OK);
    std::vector<uint8_t> back;
    ASSERT_EQ(get_file("yx:\\f2.bin", back), SM_OK);
    EXPECT_EQ(back, pattern(20000, 2));
}

TEST_F(FatCard16, WriteIntoAnErasedSectorProgramsItInPlace) {
    boot_with_card(img_, true);
    udword prev;
    ASSERT_EQ(smlGetNewSpecifiedBlock(0, 10, &prev), SM_OK);  // mapped, erased
    udword pba = sm_LBlockEntry(0, 10);
    std::vector<uint8_t> bytes = pattern(100, 7);
    ASSERT_EQ(smcUpdateBlock(0, 10, 0, bytes.data(), 100), SM_OK);
    EXPECT_EQ(sm_LBlockEntry(0, 10), pba);  // programmed where it is
    std::vector<uint8_t> sec(512);
    ASSERT_EQ(smlReadBlock(0, 10, 0, sec.data(), 512), SM_OK);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), sec.begin()));
    EXPECT_TRUE(std::all_of(sec.begin() + 100, sec.end(), [](uint8_t b) { return b == 0xFF; }));
    // The same sector again: the block moves, the earlier bytes survive.
    std::vector<uint8_t> more = pattern(50, 8);
    ASSERT_EQ(smcUpdateBlock(0, 10, 100, more.data(), 50), SM_OK);
    EXPECT_NE(sm_LBlockEntry(0, 10), pba);
    ASSERT_EQ(smlReadBlock(0, 10, 0, sec.data(), 512), SM_OK);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), sec.begin()));
    EXPECT_TRUE(std::equal(more.begin(), more.end(), sec.begin() + 100));
}

// A block rewrite cut short by a power loss leaves the logical block whole:
// either the old bytes or the new ones, never a half-copied block.
TEST_F(FatCard16, RewriteCutShortLeavesOldOrNewBlock) {
    boot_with_card(img_, true);
    ASSERT_EQ(put_file("yx:\\keep.txt", pattern(300, 1)), SM_OK);
    const std::vector<uint8_t> root = read_sector(48);
    const std::vector<uint8_t> pbr = read_sector(41);
    for (unsigned cut = 1; cut <= 36; ++cut) {
        SCOPED_TRACE(cut);
        boot_with_card(img_, false);
        yxsmc_fault_power_cut(cut, (int)(cut & 1));
        std::vector<uint8_t> entry = pattern(32, cut);
        entry[0] = 0;  // keeps the directory ending there
        smcUpdateBlock(0, 1, 16 * 512 + 64, entry.data(), 32);
        boot_with_card(img_, false);
        std::vector<uint8_t> now = read_sector(48);
        std::vector<uint8_t> updated = root;
        std::copy(entry.begin(), entry.end(), updated.begin() + 64);
        EXPECT_TRUE(now == root || now == updated);
        EXPECT_EQ(read_sector(41), pbr);
        std::vector<uint8_t> back;
        ASSERT_EQ(get_file("yx:\\keep.txt", back), SM_OK);
        EXPECT_EQ(back, pattern(300, 1));
        if (now != root) {
            ASSERT_EQ(smcUpdateBlock(0, 1, 16 * 512 + 64, root.data() + 64, 32), SM_OK);
        }
    }
}

// The cost of a small file: the FAT goes out once, when the file's first
// cluster is taken; the close changes no FAT entry and writes only the
// entry. On a 16 MB card the FATs and the root share logical block 1.
TEST_F(FatCard16, SmallFileBlockRewrites) {
    boot_with_card(img_, true);
    ASSERT_EQ(YxDirCreate("yx:\\d", 0), SM_OK);
    ASSERT_EQ(put_file("yx:\\d\\first.bin", pattern(1024, 1)), SM_OK);
    const udword before = sm_BlockRewriteCount();
    ASSERT_EQ(put_file("yx:\\d\\f.bin", pattern(1024, 2)), SM_OK);
    // FAT, new entry, the data's fresh block, the entry at close.
    EXPECT_EQ(sm_BlockRewriteCount() - before, 4u);
    ASSERT_EQ(sm_FATInit(0), SM_OK);
    std::vector<uint8_t> back;
    ASSERT_EQ(get_file("yx:\\d\\f.bin", back), SM_OK);
    EXPECT_EQ(back, pattern(1024, 2));
}

namespace {
udword free_clusters() {
    udword n = 0;
    for (udword c = 2; c < s_fatTableIndexCount[0]; ++c) n += sm_GetFAT(0, c) == UNUSED_CLUSTER;
    return n;
}
}  // namespace

// Replacing a file with ALWAYS_CREATE: a file of one cluster hands it on
// to the new file, whose entry goes over the old one in one rewrite of the
// directory's block, the FAT as it was; a longer one is removed (its
// entry, then the FAT) before the create (the FAT, then the new entry).
// Either way the freed clusters are free on the card.
TEST_F(FatCard16, ReplacingAFileBlockRewrites) {
    struct Case {
        const char* what;
        size_t old_bytes;
        udword create_rewrites;
    };
    const Case cases[] = {
        {"one cluster, handed on", 1000, 1},                 // the directory
        {"three clusters, all freed", 40000, 4},             // directory, FAT, FAT, directory
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boot_with_card(img_, true);
        ASSERT_EQ(YxDirCreate("yx:\\d", 0), SM_OK);
        ASSERT_EQ(put_file("yx:\\d\\keep.bin", pattern(700, 3)), SM_OK);
        const udword free_before = free_clusters();
        ASSERT_EQ(put_file("yx:\\d\\f.bin", pattern(c.old_bytes, 1)), SM_OK);
        const std::vector<uint8_t> fat = read_sector(42);
        const udword before = sm_BlockRewriteCount();
        F_HANDLE h;
        ASSERT_EQ(YxFileCreate("yx:\\d\\f.bin", ALWAYS_CREATE, &h), SM_OK);
        EXPECT_EQ(sm_BlockRewriteCount() - before, c.create_rewrites);
        if (c.create_rewrites == 1) {
            EXPECT_EQ(read_sector(42), fat);
        }
        const std::vector<uint8_t> now = pattern(24, 2);
        ASSERT_EQ(YxFileWrite(h, now.data(), (udword)now.size()), SM_OK);
        ASSERT_EQ(YxFileClose(h), SM_OK);
        EXPECT_EQ(sm_BlockRewriteCount() - before, c.create_rewrites + 2);  // the data's block, the entry
        ASSERT_EQ(sm_FATInit(0), SM_OK);
        std::vector<uint8_t> back;
        ASSERT_EQ(get_file("yx:\\d\\f.bin", back), SM_OK);
        EXPECT_EQ(back, now);
        ASSERT_EQ(get_file("yx:\\d\\keep.bin", back), SM_OK);
        EXPECT_EQ(back, pattern(700, 3));
        EXPECT_EQ(list_dir("yx:\\d"), (std::vector<std::string>{".", "..", "KEEP.BIN", "F.BIN"}));
        EXPECT_EQ(free_clusters(), free_before - 1);
    }
}

// A power cut anywhere in replacing a one-cluster file leaves the old file,
// the new one, or the new one empty (cut before its close), on a volume
// whose repair changes nothing and that takes new files.
TEST_F(FatCard16, PowerCutWhileReplacingASmallFile) {
    boot_with_card(img_, true);
    ASSERT_EQ(YxDirCreate("yx:\\d", 0), SM_OK);
    ASSERT_EQ(put_file("yx:\\d\\keep.bin", pattern(700, 3)), SM_OK);
    const std::vector<uint8_t> old_bytes = pattern(24, 1), new_bytes = pattern(24, 2);
    ASSERT_EQ(put_file("yx:\\d\\s.dat", old_bytes), SM_OK);
    const std::vector<uint8_t> start = read_host_file(img_);
    boot_with_card(img_, false);
    yxsmc_fault_reset();
    ASSERT_EQ(put_file("yx:\\d\\s.dat", new_bytes), SM_OK);
    const unsigned long ops = yxsmc_op_count();
    ASSERT_GT(ops, 3u);
    for (unsigned long n = 1; n <= ops; ++n) {
        SCOPED_TRACE("cut after operation " + std::to_string(n));
        write_host_file(img_, start);
        boot_with_card(img_, false);
        yxsmc_fault_power_cut(n, (int)(n & 1));
        put_file("yx:\\d\\s.dat", new_bytes);
        boot_with_card(img_, false);
        std::vector<uint8_t> back;
        ASSERT_EQ(get_file("yx:\\d\\s.dat", back), SM_OK);
        EXPECT_TRUE(back == old_bytes || back == new_bytes || back.empty()) << back.size() << " bytes";
        const std::vector<uint8_t> seen = back;
        ASSERT_EQ(YxRcoverFAT(), SM_OK);
        ASSERT_EQ(get_file("yx:\\d\\s.dat", back), SM_OK);
        EXPECT_EQ(back, seen);
        ASSERT_EQ(get_file("yx:\\d\\keep.bin", back), SM_OK);
        EXPECT_EQ(back, pattern(700, 3));
        ASSERT_EQ(put_file("yx:\\d\\new.bin", pattern(5000, 4)), SM_OK);
        ASSERT_EQ(get_file("yx:\\d\\new.bin", back), SM_OK);
        EXPECT_EQ(back, pattern(5000, 4));
    }
}

// A write-back that follows a remount brings in line a FAT sector that the
// second copy holds otherwise (as a cut between the copies leaves it),
// although the change it writes lies in another sector.
TEST_F(FatCard16, WriteBackBringsAStaleCopySectorInLine) {
    boot_with_card(img_, true);
    ASSERT_EQ(put_file("yx:\\a.bin", pattern(1000, 1)), SM_OK);
    // FAT 1 is card sectors 42..44, FAT 2 45..47, all in logical block 1.
    const std::vector<uint8_t> junk = pattern(512, 9);
    ASSERT_EQ(smcUpdateBlock(0, 1, (47 - 32) * 512, junk.data(), 512), SM_OK);
    ASSERT_EQ(sm_FATInit(0), SM_OK);
    ASSERT_EQ(put_file("yx:\\b.bin", pattern(1000, 2)), SM_OK);  // FAT sector 0 changes
    EXPECT_EQ(read_sector(47), read_sector(44));
    EXPECT_EQ(read_sector(45), read_sector(42));
}

// Updates gathered under a hold: rewrites of one block that follow one
// another reach the card as one, reads in between see them, an update of
// another block sends the held one out first, and an update that programs
// erased sectors in place is not held.
TEST_F(FatCard16, HeldRewritesOfOneBlockGoOutOnce) {
    boot_with_card(img_, true);
    const udword root = (48 - 32) * 512;  // the root's place in logical block 1
    const std::vector<uint8_t> a = pattern(32, 1), b = pattern(40, 2), c = pattern(600, 3), d = pattern(64, 4);
    udword prev = 0;
    ASSERT_EQ(smlGetNewSpecifiedBlock(0, 40, &prev), SM_OK);  // mapped, every sector erased
    const udword before = sm_BlockRewriteCount();
    sm_HoldBlockUpdates(0);
    ASSERT_EQ(smcUpdateBlock(0, 1, root, a.data(), a.size()), SM_OK);
    ASSERT_EQ(smcUpdateBlock(0, 1, root + 600, b.data(), b.size()), SM_OK);
    EXPECT_EQ(sm_BlockRewriteCount(), before);
    std::vector<uint8_t> seen(1024);
    ASSERT_EQ(smcReadCluster(0, 0, 0, seen.data(), seen.size()), SM_OK);
    EXPECT_TRUE(std::equal(a.begin(), a.end(), seen.begin()));
    EXPECT_TRUE(std::equal(b.begin(), b.end(), seen.begin() + 600));
    EXPECT_EQ(seen[40], 0);  // the root's own bytes between them

    ASSERT_EQ(smcUpdateBlock(0, 5, 100, c.data(), c.size()), SM_OK);  // a block not on the card yet
    EXPECT_EQ(sm_BlockRewriteCount(), before + 1);                     // block 1 went out first
    ASSERT_EQ(smcUpdateBlock(0, 40, 0, d.data(), d.size()), SM_OK);    // in place, at once
    EXPECT_EQ(sm_BlockRewriteCount(), before + 2);
    std::vector<uint8_t> direct(64);
    ASSERT_EQ(smlReadBlock(0, 40, 0, direct.data(), direct.size()), SM_OK);
    EXPECT_EQ(direct, d);
    ASSERT_EQ(sm_ReleaseBlockUpdates(0), SM_OK);
    EXPECT_EQ(sm_BlockRewriteCount(), before + 2);

    ASSERT_EQ(sm_FATInit(0), SM_OK);
    std::vector<uint8_t> s48 = read_sector(48), s49 = read_sector(49);
    EXPECT_TRUE(std::equal(a.begin(), a.end(), s48.begin()));
    EXPECT_TRUE(std::equal(b.begin(), b.end(), s49.begin() + 88));
    std::vector<uint8_t> back(c.size());
    ASSERT_EQ(smlReadBlock(0, 5, 100, back.data(), back.size()), SM_OK);
    EXPECT_EQ(back, c);
    ASSERT_EQ(smlReadBlock(0, 5, 0, back.data(), 100), SM_OK);
    EXPECT_TRUE(std::all_of(back.begin(), back.begin() + 100, [](uint8_t x) { return x == 0xFF; }));
}

// A rewrite that meets an unreadable sector in the previous block copies it
// as read and goes on: the other sectors keep their bytes, and the error
// is reported.
TEST_F(FatCard16, RewriteCarriesAnUnreadableSectorOver) {
    boot_with_card(img_, true);
    const std::vector<uint8_t> old_bytes = pattern(32 * 512, 5);
    ASSERT_EQ(smcUpdateBlock(0, 10, 0, old_bytes.data(), (udword)old_bytes.size()), SM_OK);
    const udword pba = sm_LBlockEntry(0, 10);
    // Two flipped bits in one half of sector 3: beyond the ECC's repair.
    const size_t at = 1024 + (size_t)(pba * 32 + 3) * 528 + 20;
    std::vector<uint8_t> image = read_host_file(img_);
    image[at] ^= 0x01;
    image[at + 1] ^= 0x80;
    FILE* f = std::fopen(img_.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fseek(f, (long)at, SEEK_SET);
    std::fwrite(&image[at], 1, 2, f);
    std::fclose(f);
    const std::vector<uint8_t> fresh = pattern(512, 6);
    EXPECT_EQ(smcUpdateBlock(0, 10, 0, fresh.data(), 512), ERR_ECC);
    EXPECT_NE(sm_LBlockEntry(0, 10), pba);
    std::vector<uint8_t> now(32 * 512);
    smlReadBlock(0, 10, 0, now.data(), (udword)now.size());
    EXPECT_TRUE(std::equal(fresh.begin(), fresh.end(), now.begin()));
    for (unsigned s = 1; s < 32; ++s) {
        if (s == 3) continue;
        EXPECT_TRUE(std::equal(old_bytes.begin() + s * 512, old_bytes.begin() + (s + 1) * 512, now.begin() + s * 512))
            << s;
    }
}

// On a volume whose clusters are not whole blocks the repair only mends the
// table: erasing a free cluster's block would take its neighbours along.
TEST_F(FatCard16, RepairErasesNothingWhereClustersShareBlocks) {
    boot_with_card(img_, true);
    ASSERT_EQ(put_file("yx:\\keep.bin", pattern(5000, 1)), SM_OK);
    std::vector<uint8_t> pbr = read_sector(41);
    pbr[0x0D] = 16;  // two clusters per block
    ASSERT_EQ(smcUpdateBlock(0, 1, (41 - 32) * 512, pbr.data(), 512), SM_OK);
    ASSERT_EQ(sm_FATInit(0), SM_OK);
    const std::vector<uint8_t> sentinel = pattern(512, 9);
    ASSERT_EQ(smcUpdateBlock(0, 30, 0, sentinel.data(), 512), SM_OK);
    EXPECT_EQ(YxRcoverFAT(), SM_OK);
    std::vector<uint8_t> now(512);
    ASSERT_EQ(smlReadBlock(0, 30, 0, now.data(), 512), SM_OK);
    EXPECT_EQ(now, sentinel);
}

TEST(FatVolumeNames, DriveLookup) {
    yxtest_boot_library();
    ASSERT_EQ(smInit(), SM_OK);
    struct Case {
        const char* path;
        udword drive;
    } cases[] = {
        {"yx:\\a.txt", 0}, {"yx:", 0},           {"YX:\\a", MAX_DRIVE},          {"yx\\a", MAX_DRIVE},
        {"y:\\a", MAX_DRIVE}, {"", MAX_DRIVE}, {"abcdefghijk:\\a", MAX_DRIVE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sm_GetDrvNo(c.path), c.drive) << c.path;
    }
    EXPECT_EQ(smMountVol(0, "abcdefghijk"), ERR_INVALID_PARAM);
    ASSERT_EQ(smMountVol(0, "memcard"), SM_OK);
    EXPECT_EQ(sm_GetDrvNo("memcard:\\x"), 0u);
    EXPECT_EQ(sm_GetDrvNo("yx:\\x"), (udword)MAX_DRIVE);
    ASSERT_EQ(smUnmountVol(0), SM_OK);
    EXPECT_EQ(sm_GetDrvNo("yx:\\x"), 0u);
}

TEST(FatVolumeNames, VersionText) {
    sVERSION v;
    ASSERT_EQ(smGetVersionInfo(&v), SM_OK);
    EXPECT_STREQ(v.acInfo, "SmartMedia File System v2.22");
    EXPECT_EQ(v.iMajorVersion, 2);
    EXPECT_EQ(v.iMinorVersion, 22);
}

int s_inserted = 0, s_ejected = 0;
void on_insert(udword) { ++s_inserted; }
void on_eject(udword) { ++s_ejected; }

TEST_F(FatCard16, CardEventsReachTheCallbacksAndForceARemount) {
    boot_with_card(img_, true);
    s_inserted = s_ejected = 0;
    EXPECT_EQ(smRegisterCallBack(0, 7, on_insert), ERR_INVALID_PARAM);
    ASSERT_EQ(smRegisterCallBack(0, CALLBACK_CARD_INSERT, on_insert), SM_OK);
    ASSERT_EQ(smRegisterCallBack(0, CALLBACK_CARD_EJECT, on_eject), SM_OK);
    yxhost_card_pull();
    EXPECT_EQ(s_ejected, 1);
    EXPECT_EQ(s_fatFlag[0], FAT_NOT_INITIALIZED);
    ASSERT_EQ(yxhost_card_push(), 0);
    EXPECT_EQ(s_inserted, 1);
    ASSERT_EQ(smUnregisterCallBack(0, CALLBACK_CARD_EJECT), SM_OK);
    yxhost_card_pull();
    EXPECT_EQ(s_ejected, 1);
    yxhost_card_push();
}

TEST_F(FatCard16, VolumeInformation) {
    boot_with_card(img_, true);
    sVOL_INFO v;
    ASSERT_EQ(smGetVolInfo("yx:", &v), SM_OK);
    EXPECT_EQ(v.total_size, 999u * 16384);
    EXPECT_EQ(v.used_size, 0u);
    // Free is what can be written: clusters 2 .. 997.
    EXPECT_EQ(v.free_size, 996u * 16384);
    EXPECT_EQ(v.sector_per_cluster, 32u);
    EXPECT_EQ(v.sector_size, 512u);
    ASSERT_EQ(put_file("yx:\\a.bin", pattern(40000, 3)), SM_OK);
    ASSERT_EQ(smGetVolInfo("yx:", &v), SM_OK);
    EXPECT_EQ(v.used_size, 3u * 16384);
    EXPECT_EQ(v.free_size, 993u * 16384);
    // Exactly the free space fits; then nothing does.
    ASSERT_EQ(put_file("yx:\\fill.bin", pattern(v.free_size, 4)), SM_OK);
    ASSERT_EQ(smGetVolInfo("yx:", &v), SM_OK);
    EXPECT_EQ(v.free_size, 0u);
    EXPECT_EQ(put_file("yx:\\one.bin", pattern(1, 5)), ERR_NO_EMPTY_CLUSTER);
}

TEST_F(FatCard16, FormatLabels) {
    struct Case {
        const char* label;
        const char* stored;
    } cases[] = {{"GAMES1", "GAMES1     "}, {"ABCDEFGHIJKLMN", "ABCDEFGHIJK"}, {"", "           "}};
    for (const Case& c : cases) {
        boot_with_card(img_, false);
        udword bad = 99;
        ASSERT_EQ(smFormatVol("yx:", c.label, FORMAT_NORMAL, &bad), SM_OK);
        EXPECT_NE(bad, 99u);
        std::vector<uint8_t> pbr = read_sector(41);
        EXPECT_EQ(std::string((const char*)&pbr[0x2B], 11), c.stored);
    }
    EXPECT_EQ(smFormatVol("zz:", "", FORMAT_NORMAL, nullptr), ERR_INVALID_PARAM);
}

}  // namespace
