// The card engine on damaged cards: sizes and chains that cannot be true,
// boot records that do not fit the card, an unreadable FAT 1 sector, the
// file-system check and repair after power cuts, and the bad-block count of
// a second format.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <random>
#include <map>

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

// The raw 32-byte entry of a root file, changed by `edit` and written back.
void edit_entry(const char* path, const std::function<void(ubyte*)>& edit) {
    udword drv = 0;
    F_HANDLE parent;
    char last[MAX_FILE_NAME_LEN + 1];
    ASSERT_EQ(sm_EnterDrive(path, &drv), SM_OK);
    ASSERT_EQ(sm_ResolveParent(drv, path, &parent, last), SM_OK);
    ubyte e[32];
    udword cl = 0, off = 0;
    ASSERT_EQ(sm_FindEntryInDirectory(drv, FIND_FILE_NAME, parent, (uintptr_t)last, e, &cl, &off), SM_OK);
    edit(e);
    ASSERT_EQ(sm_WriteEntry(drv, cl, off, e), SM_OK);
}

udword first_cluster(const char* path) {
    YXFILEATTR a{};
    EXPECT_EQ(YxFileAttr(path, &a), SM_OK);
    return a.cluster;
}

void set_size(ubyte* e, uint32_t size) {
    for (int i = 0; i < 4; ++i) e[28 + i] = (ubyte)(size >> (8 * i));
}

// Each kind of damage: get refuses it without allocating what the entry
// claims, the check names it, and the repair leaves a clean volume in which
// the other file reads back whole.
TEST(CardDamage, UntrustedSizesAndChains) {
    const uint32_t cs = 16384;  // 16 MB card
    struct Case {
        const char* name;
        std::function<void()> damage;
        unsigned CheckReport::*counter;
    } cases[] = {
        {"4 GiB on a 16 MB card", [] { edit_entry("yx:\\f.bin", [](ubyte* e) { set_size(e, 0xFFFFFFFFu); }); },
         &CheckReport::short_chains},
        {"a chain that loops onto itself",
         [] {
             const udword c = first_cluster("yx:\\f.bin");
             sm_SetFAT(0, sm_GetFAT(0, c), c);
             ASSERT_EQ(smFATUpdate("yx:"), SM_OK);
         },
         &CheckReport::broken_chains},
        {"a chain longer than its size", [&] { edit_entry("yx:\\f.bin", [&](ubyte* e) { set_size(e, cs / 2); }); },
         &CheckReport::long_chains},
        {"a first cluster that is free",
         [] {
             const udword c = first_cluster("yx:\\f.bin");
             ASSERT_EQ(sm_FreeChain(0, c), SM_OK);
             ASSERT_EQ(smFATUpdate("yx:"), SM_OK);
         },
         &CheckReport::free_first},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Card card(DI_16M, "sizes");
        ASSERT_EQ(card.vol.put("yx:\\", "f.bin", pattern(3 * cs, 1)), SM_OK);
        ASSERT_EQ(card.vol.put("yx:\\", "keep.bin", pattern(40000, 2)), SM_OK);
        c.damage();
        card.reopen();
        sVOL_INFO mounted;
        ASSERT_EQ(card.vol.volume_info(mounted), SM_OK);
        std::vector<uint8_t> back;
        const size_t held_before = yxsmc_blocks_held();
        EXPECT_EQ(card.vol.get("yx:\\f.bin", back), ERR_INCORRECT_FAT);
        EXPECT_TRUE(back.empty());
        EXPECT_NE(card.vol.detail().find("yx:\\f.bin"), std::string::npos) << card.vol.detail();
        EXPECT_EQ(yxsmc_blocks_held(), held_before);

        CheckReport report;
        ASSERT_EQ(yx::card::check_volume(card.vol, report), SM_OK);
        EXPECT_FALSE(report.clean());
        EXPECT_GE(report.*c.counter, 1u);
        std::vector<std::string> done;
        ASSERT_EQ(yx::card::repair_volume(card.vol, report, done), SM_OK);
        EXPECT_FALSE(done.empty());
        ASSERT_EQ(yx::card::check_volume(card.vol, report), SM_OK);
        EXPECT_TRUE(report.clean()) << (report.lines.empty() ? "" : report.lines[0]);
        ASSERT_EQ(card.vol.get("yx:\\keep.bin", back), SM_OK);
        EXPECT_EQ(back, pattern(40000, 2));
        // What the repair left of f.bin reads as what it says it is.
        EXPECT_EQ(card.vol.get("yx:\\f.bin", back), SM_OK);
    }
}

// Rewrites the boot record through the block layer.
void edit_boot(const std::function<void(ubyte*)>& edit) {
    ubyte mbr[512], pbr[512];
    ASSERT_EQ(smlReadSector(0, 0, 0, mbr, 512), SM_OK);
    const udword lba = mbr[0x1C6] | mbr[0x1C7] << 8;
    ASSERT_EQ(smlReadSector(0, lba, 0, pbr, 512), SM_OK);
    edit(pbr);
    const udword spb = sm_BlockSectors(0);
    ASSERT_EQ(smcUpdateBlock(0, lba / spb, (lba % spb) * 512, pbr, 512), SM_OK);
}

TEST(CardDamage, BootRecordsThatDoNotFitAreRefusedAtMount) {
    struct Case {
        const char* name;
        std::function<void(ubyte*)> edit;
    } cases[] = {
        {"total sectors past the card", [](ubyte* p) { p[0x13] = 0xFF, p[0x14] = 0xFF; }},
        {"huge sectors past the card", [](ubyte* p) { p[0x13] = p[0x14] = 0, p[0x20] = p[0x21] = p[0x22] = 0x7F; }},
        {"3 sectors per cluster", [](ubyte* p) { p[0x0D] = 3; }},
        {"0 sectors per cluster", [](ubyte* p) { p[0x0D] = 0; }},
        {"255 sectors per cluster", [](ubyte* p) { p[0x0D] = 255; }},
        {"FATs and root past the volume", [](ubyte* p) { p[0x11] = 0xFF, p[0x12] = 0xFF; p[0x13] = 0x40, p[0x14] = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Card card(DI_16M, "boot");
        ASSERT_EQ(card.vol.put("yx:\\", "a.bin", pattern(100, 1)), SM_OK);
        edit_boot(c.edit);
        card.reopen();
        std::vector<CardVolume::Entry> entries;
        EXPECT_EQ(card.vol.list("yx:\\", entries), ERR_NOT_FORMATTED);
        sVOL_INFO v;
        EXPECT_EQ(card.vol.volume_info(v), ERR_NOT_FORMATTED);
    }
    // The power-of-two cluster sizes up to 128 still mount (the card's own
    // 32 is one of them).
    Card card(DI_16M, "boot_ok");
    card.reopen();
    std::vector<CardVolume::Entry> entries;
    EXPECT_EQ(card.vol.list("yx:\\", entries), SM_OK);
}

// Makes a sector unreadable: two flipped bits in one half defeat its ECC.
void spoil_sector(const std::string& image, udword lsector) {
    const udword spb = sm_BlockSectors(0);
    const udword pba = YxGetPbaFromLba(lsector / spb);
    ASSERT_NE(pba, 0u);
    const size_t off = yxsmc_page_offset(pba * spb + lsector % spb);
    const int fd = ::open(image.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    unsigned char b[2];
    ASSERT_EQ(::pread(fd, b, 2, (off_t)off + 10), 2);
    b[0] ^= 0x01;
    b[1] ^= 0x10;
    ASSERT_EQ(::pwrite(fd, b, 2, (off_t)off + 10), 2);
    ::close(fd);
}

// Sector 0 of FAT 1 unreadable makes the mount take FAT 2 whole; a later
// sector unreadable is read from FAT 2 alone, while FAT 1 serves the rest.
// The file is long enough for its chain to reach FAT sector 1.
TEST(CardDamage, UnreadableFat1SectorIsReadFromFat2AndRewritten) {
    struct Case {
        int model;  // FAT12 and FAT16
        udword sector;
    };
    for (Case c : {Case{DI_4M, 0}, Case{DI_4M, 1}, Case{DI_128M, 0}, Case{DI_128M, 1}}) {
        SCOPED_TRACE(cat({yx::card::model_name(c.model), " FAT sector ", std::to_string(c.sector)}));
        Card card(c.model, "fat2");
        const udword per_sector = s_smInfo[0].pbr.file_sys_type == FS_FAT12 ? 341 : 256;
        const size_t size = (size_t)sm_ClusterBytes(0) * (per_sector + 40);
        ASSERT_EQ(card.vol.put("yx:\\", "a.bin", pattern(size, 1)), SM_OK);
        const udword fat1 = s_fat1StartSector[0] + c.sector, fat2 = fat1 + s_fat1Sectors[0];
        spoil_sector(card.image, fat1);
        card.reopen();
        ubyte s1[512], s2[512];
        EXPECT_EQ(smlReadSector(0, fat1, 0, s1, 512), ERR_ECC);
        std::vector<uint8_t> back;
        ASSERT_EQ(card.vol.get("yx:\\a.bin", back), SM_OK);
        EXPECT_EQ(back, pattern(size, 1));
        // The next write-back rewrites the spoiled sector in both copies.
        ASSERT_EQ(card.vol.put("yx:\\", "b.bin", pattern(5000, 2)), SM_OK);
        ASSERT_EQ(smlReadSector(0, fat1, 0, s1, 512), SM_OK);
        ASSERT_EQ(smlReadSector(0, fat2, 0, s2, 512), SM_OK);
        EXPECT_EQ(std::vector<uint8_t>(s1, s1 + 512), std::vector<uint8_t>(s2, s2 + 512));
        card.reopen();
        ASSERT_EQ(card.vol.get("yx:\\b.bin", back), SM_OK);
        EXPECT_EQ(back, pattern(5000, 2));
        ASSERT_EQ(card.vol.get("yx:\\a.bin", back), SM_OK);
        EXPECT_EQ(back, pattern(size, 1));
    }
}

// A FAT12 entry takes a byte and a half: entry 341 has its low nibble in
// byte 511 of FAT sector 0 and its high byte in byte 0 of sector 1. A
// change of it alone writes both sectors, in both copies.
TEST(CardDamage, Fat12EntryAcrossTwoSectorsIsWrittenWhole) {
    Card card(DI_4M, "fat12cut");
    ASSERT_EQ(sm_PreFAT(0), SM_OK);  // the table in memory
    ASSERT_EQ(s_smInfo[0].pbr.file_sys_type, (udword)FS_FAT12);
    struct Case {
        udword cluster, value;
    };
    const Case cases[] = {{341, 0x2B5}, {340, 0x1A3}, {342, LAST_CLUSTER}};
    for (Case c : cases) {
        SCOPED_TRACE(c.cluster);
        ASSERT_EQ(sm_GetFAT(0, c.cluster), 0u);
        sm_SetFAT(0, c.cluster, c.value);
        ASSERT_EQ(sm_FATUpdate(0), SM_OK);
        ASSERT_EQ(sm_FATInit(0), SM_OK);  // read back from the card
        EXPECT_EQ(sm_GetFAT(0, c.cluster), c.value);
        for (udword s = 0; s < 2; ++s) {
            ubyte s1[512], s2[512];
            const udword fat1 = s_fat1StartSector[0] + s;
            ASSERT_EQ(smlReadSector(0, fat1, 0, s1, 512), SM_OK);
            ASSERT_EQ(smlReadSector(0, fat1 + s_fat1Sectors[0], 0, s2, 512), SM_OK);
            EXPECT_EQ(std::vector<uint8_t>(s1, s1 + 512), std::vector<uint8_t>(s2, s2 + 512)) << "sector " << s;
        }
    }
    for (Case c : cases) EXPECT_EQ(sm_GetFAT(0, c.cluster), c.value);
}

// Physical block 0 carries the format's own mark; it is not a bad block.
TEST(CardDamage, SecondFormatCountsNoBadBlock) {
    Card card(DI_4M, "format2");
    for (bool rescue : {false, true, false}) {
        unsigned bad = 99;
        ASSERT_EQ(card.vol.format("", rescue, bad), SM_OK);
        EXPECT_EQ(bad, 0u) << (rescue ? "rescue" : "normal");
    }
}

// Power cut at every point of a session of writes: the check finds what
// the cut left, the repair mends it, the files written before the session
// read back whole, and the space of everything lost can be written again.
TEST(CardDamage, CheckAndRepairAfterAPowerCutSweep) {
    Card card(DI_1M, "sweep");
    ASSERT_EQ(card.vol.put("yx:\\", "base.bin", pattern(9000, 1)), SM_OK);
    ASSERT_EQ(card.vol.make_dir("yx:\\d"), SM_OK);
    card.vol.close();
    const std::vector<uint8_t> start = read_host_file(card.image);
    int found_any = 0;
    for (unsigned long cut = 1; cut < 400; cut += 7) {
        SCOPED_TRACE(cut);
        write_host_file(card.image, start);
        card.reopen();
        yxsmc_fault_power_cut(cut, 1);
        for (int i = 0; i < 6 && !yxsmc_power_lost(); ++i) {
            card.vol.put("yx:\\d", cat({"f", std::to_string(i), ".bin"}), pattern(3000 + 2500 * i, 10 + i));
            card.vol.remove_file("yx:\\d\\f0.bin");
        }
        const bool lost = yxsmc_power_lost();
        card.reopen();  // the card as the cut left it
        CheckReport report;
        ASSERT_EQ(yx::card::check_volume(card.vol, report), SM_OK);
        found_any += !report.clean();
        std::vector<std::string> done;
        ASSERT_EQ(yx::card::repair_volume(card.vol, report, done), SM_OK);
        ASSERT_EQ(yx::card::check_volume(card.vol, report), SM_OK);
        EXPECT_TRUE(report.clean()) << (report.lines.empty() ? "" : report.lines[0]);
        std::vector<uint8_t> back;
        ASSERT_EQ(card.vol.get("yx:\\base.bin", back), SM_OK);
        EXPECT_EQ(back, pattern(9000, 1));
        // Every cluster the check left in use belongs to a listed file.
        sVOL_INFO v;
        ASSERT_EQ(card.vol.volume_info(v), SM_OK);
        std::vector<CardVolume::Entry> files;
        ASSERT_EQ(card.vol.list("yx:\\d", files), SM_OK);
        uint32_t clusters = 3 + 1;  // base.bin and d
        for (const auto& e : files)
            if (e.name[0] != '.') clusters += e.attr.size == 0 ? 1 : (e.attr.size + 4095) / 4096;
        EXPECT_EQ(v.used_size, clusters * 4096u);
        if (!lost) break;
    }
    EXPECT_GT(found_any, 0);  // the sweep met damage to repair
}

// Damage a repair cannot simply cut away: a directory sector full of
// garbage, two files sharing clusters, unreadable sectors in the FAT, in a
// directory, in a file and in free space. The check names what it finds
// (an unreadable sector with the file or directory it belongs to) and goes
// on; the repair leaves a card the check calls clean, or says what it
// could not mend; export goes on past what it cannot read; and every file
// that could be read before the repair reads back the same after it.
TEST(CardDamage, RepairMendsOrSaysWhatItCouldNot) {
    const uint32_t cs = 16384;  // 16 MB card
    const std::vector<std::string> files = [] {
        std::vector<std::string> f;
        for (int i = 0; i < 20; ++i) f.push_back(cat({"yx:\\f", std::to_string(i), ".bin"}));
        for (const char* n : {"yx:\\a.bin", "yx:\\b.bin", "yx:\\sub\\c.bin"}) f.push_back(n);
        return f;
    }();
    auto root_sector = [](udword i) { return s_rootStartSector[0] + i; };
    auto cluster_sector = [](udword c) { return s_clusterStartSector[0] + (c - 2) * s_smInfo[0].pbr.bpb.sectors_per_cluster; };
    auto garble = [](udword sector) {
        std::mt19937 rng(2806u);
        ubyte junk[512];
        for (ubyte& b : junk) b = (ubyte)rng();
        const udword spb = sm_BlockSectors(0);
        ASSERT_EQ(smcUpdateBlock(0, sector / spb, (sector % spb) * 512, junk, 512), SM_OK);
    };
    struct Case {
        const char* name;
        std::function<void(Card&)> damage;
        const char* named;  // what the check's lines must name ("": nothing asked)
        bool mendable;
    } cases[] = {
        {"garbage directory sector", [&](Card&) { garble(root_sector(1)); }, "", true},
        {"cross-link",
         [](Card&) {
             const udword a = first_cluster("yx:\\a.bin"), b = first_cluster("yx:\\b.bin");
             sm_SetFAT(0, sm_GetFAT(0, a), b);  // a's second cluster runs on into b
             ASSERT_EQ(smFATUpdate("yx:"), SM_OK);
         },
         "belongs to yx:\\A.BIN", true},
        {"unreadable FAT sector", [](Card& c) { spoil_sector(c.image, s_fat1StartSector[0]); }, "(FAT 1)", true},
        {"unreadable directory sector", [&](Card& c) { spoil_sector(c.image, root_sector(1)); },
         "of the directory yx:\\ cannot be read", true},
        {"unreadable file sector",
         [&](Card& c) { spoil_sector(c.image, cluster_sector(first_cluster("yx:\\a.bin")) + 3); },
         "of yx:\\A.BIN cannot be read", false},
        {"unreadable free sector",
         [&](Card& c) {
             const udword gone = first_cluster("yx:\\gone.bin");
             ASSERT_EQ(c.vol.remove_file("yx:\\gone.bin"), SM_OK);
             spoil_sector(c.image, cluster_sector(gone));
         },
         "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Card card(DI_16M, "mend");
        for (int i = 0; i < 20; ++i)
            ASSERT_EQ(card.vol.put("yx:\\", cat({"f", std::to_string(i), ".bin"}), pattern(100, 50 + i)), SM_OK);
        ASSERT_EQ(card.vol.put("yx:\\", "a.bin", pattern(3 * cs, 1)), SM_OK);
        ASSERT_EQ(card.vol.put("yx:\\", "b.bin", pattern(2 * cs, 2)), SM_OK);
        ASSERT_EQ(card.vol.make_dir("yx:\\sub"), SM_OK);
        ASSERT_EQ(card.vol.put("yx:\\sub", "c.bin", pattern(cs + 100, 3)), SM_OK);
        ASSERT_EQ(card.vol.put("yx:\\", "gone.bin", pattern(cs, 4)), SM_OK);
        card.reopen();
        c.damage(card);
        card.reopen();
        std::map<std::string, std::vector<uint8_t>> before;
        for (const std::string& f : files) {
            std::vector<uint8_t> bytes;
            if (card.vol.get(f, bytes) == SM_OK) before[f] = bytes;
        }
        CheckReport report;
        ASSERT_EQ(yx::card::check_volume(card.vol, report), SM_OK);
        std::string lines;
        for (const std::string& l : report.lines) lines += l + "\n";
        if (c.named[0]) {
            EXPECT_FALSE(report.clean());
            EXPECT_NE(lines.find(c.named), std::string::npos) << lines;
        }
        std::vector<uint8_t> volume;
        EXPECT_EQ(card.vol.export_volume(volume), SM_OK);
        if (std::string(c.name).find("unreadable") != std::string::npos && std::string(c.name) != "unreadable FAT sector") {
            EXPECT_EQ(card.vol.unreadable().size(), 1u);  // named, the rest exported
        }

        std::vector<std::string> done;
        const int repaired = yx::card::repair_volume(card.vol, report, done);
        std::string said;
        for (const std::string& l : done) said += l + "\n";
        ASSERT_EQ(yx::card::check_volume(card.vol, report), SM_OK);
        if (c.mendable) {
            EXPECT_EQ(repaired, SM_OK) << said;
            EXPECT_TRUE(report.clean()) << (report.lines.empty() ? "" : report.lines[0]) << "\n" << said;
        } else {
            EXPECT_EQ(repaired, ERR_INCORRECT_FAT) << said;
            EXPECT_NE(said.find("not mended: "), std::string::npos) << said;
        }
        for (const auto& [path, bytes] : before) {
            std::vector<uint8_t> back;
            EXPECT_EQ(card.vol.get(path, back), SM_OK) << path;
            EXPECT_EQ(back == bytes, true) << path << " changed";
        }
    }
}

}  // namespace
