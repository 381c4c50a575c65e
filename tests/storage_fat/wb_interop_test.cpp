// The workbench build and the card engine: cards of several sizes filled
// through the engine are checked by fsck.fat and read back with mtools;
// files that mtools put into an exported volume are written back sector by
// sector and read through the file API.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <iterator>

#include "scratch_file.h"
#include "card/card_image.h"
#include "card/card_volume.h"
#include "card_bytes.h"
#include "yxstdio.h"
#include "yxsmc.h"

using namespace fattest;
using yx::card::CardVolume;

namespace {

std::string temp_path(const std::string& name) {
    return yxtest::scratch_file("yxwb", name);
}

// Runs a shell command line of fixed words and test paths; gives its exit
// status and output.
int run(const std::string& cmd, std::string* out = nullptr) {
    std::string full = cmd + " 2>&1";
    FILE* p = ::popen(full.c_str(), "r");
    if (!p) return -1;
    std::string text;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), p)) > 0) text.append(buf, n);
    int status = ::pclose(p);
    if (out) *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Card {
    std::string image;
    CardVolume vol;
    explicit Card(int model, const std::string& name) : image(temp_path(name + ".smc")) {
        EXPECT_EQ(yx::card::create_image(image, 0, model), yx::card::CreateResult::Ok);
        std::string error;
        EXPECT_TRUE(vol.open(image, error)) << error;
    }
    ~Card() {
        vol.close();
        std::remove(image.c_str());
    }
};

// Writes the exported volume and gives the partition's byte offset.
size_t export_volume(CardVolume& vol, const std::string& path) {
    std::vector<uint8_t> img;
    EXPECT_EQ(vol.export_sectors(img), SM_OK);
    write_host_file(path, img);
    return (size_t)(img[0x1C6] | img[0x1C7] << 8 | img[0x1C8] << 16 | img[0x1C9] << 24) * 512;
}

// Runs fsck.fat -n on the partition of an exported volume; gives its exit
// status and output.
int fsck_partition(const std::string& img, size_t offset, std::string& out) {
    const std::string part = img + ".part";
    int rc = run(cat({"dd if=", img, " of=", part, " bs=512 skip=", std::to_string(offset / 512), " status=none"}));
    if (rc == 0) rc = run(cat({"fsck.fat -n ", part}), &out);
    std::remove(part.c_str());
    return rc;
}

class FatInterop : public ::testing::TestWithParam<int> {};

TEST_P(FatInterop, FsckAndMtoolsReadWhatTheStackWrote) {
    const int model = GetParam();
    Card card(model, cat({"fill", std::to_string(model)}));
    unsigned bad = 0;
    ASSERT_EQ(card.vol.format("NO NAME", false, bad), SM_OK);
    struct File {
        std::string dir, name;
        size_t size;
    };
    const std::vector<File> files = {
        {"yx:\\", "one.bin", 1},
        {"yx:\\", "sector.bin", 512},       {"yx:\\", "big.dat", 300000},
        {"yx:\\game", "data.bin", 40000},   {"yx:\\game", "readme.txt", 777},
        {"yx:\\game\\lvl", "map01.lvl", 9000},
    };
    ASSERT_EQ(card.vol.make_dir("yx:\\game"), SM_OK);
    ASSERT_EQ(card.vol.make_dir("yx:\\game\\lvl"), SM_OK);
    ASSERT_EQ(card.vol.make_dir("yx:\\empty"), SM_OK);
    for (size_t i = 0; i < files.size(); ++i)
        ASSERT_EQ(card.vol.put(files[i].dir, files[i].name, pattern(files[i].size, (unsigned)i)), SM_OK) << files[i].name;
    for (int i = 1; i <= 40; ++i) {
        ASSERT_EQ(card.vol.put("yx:\\game", cat({"f", std::to_string(i), ".bin"}), pattern(i * 100, i)), SM_OK);
    }
    ASSERT_EQ(card.vol.remove_file("yx:\\game\\f7.bin"), SM_OK);

    const std::string img = temp_path(cat({"vol", std::to_string(model), ".img"}));
    const size_t offset = export_volume(card.vol, img);
    std::string out;
    const int rc = fsck_partition(img, offset, out);
    // FAT16 too: entry 1 is FF FF, a clean volume.
    EXPECT_EQ(rc, 0) << out;
    for (size_t i = 0; i < files.size(); ++i) {
        std::string dos = cat({"::", files[i].dir.substr(3), files[i].dir.size() > 4 ? "\\" : "", files[i].name});
        for (char& c : dos) c = c == '\\' ? '/' : c;
        const std::string got = temp_path("got.bin");
        ASSERT_EQ(run(cat({"MTOOLS_SKIP_CHECK=1 mcopy -n -o -i ", img, "@@", std::to_string(offset), " ", dos, " ", got}),
                      &out),
                  0)
            << dos << ": " << out;
        EXPECT_EQ(read_host_file(got), pattern(files[i].size, (unsigned)i)) << dos;
        std::remove(got.c_str());
    }
    std::remove(img.c_str());
}

INSTANTIATE_TEST_SUITE_P(Sizes, FatInterop, ::testing::Values(DI_1M, DI_4M, DI_16M, DI_64M, DI_128M),
                         [](const auto& info) { return yx::card::model_name(info.param); });

TEST(FatInteropBack, FilesThatMtoolsPutReadThroughTheApi) {
    Card card(DI_16M, "back");
    unsigned bad = 0;
    ASSERT_EQ(card.vol.format("NO NAME", false, bad), SM_OK);
    ASSERT_EQ(card.vol.make_dir("yx:\\dir"), SM_OK);
    ASSERT_EQ(card.vol.put("yx:\\dir", "mine.txt", pattern(1234, 1)), SM_OK);
    const std::string img = temp_path("back.img");
    const size_t offset = export_volume(card.vol, img);
    const std::string at = cat({" -i ", img, "@@", std::to_string(offset), " "});
    struct File {
        const char* host;
        const char* dos;
        const char* card;
        size_t size;
    } files[] = {
        {"a.bin", "::/A.BIN", "yx:\\a.bin", 70000},
        {"b.txt", "::/DIR/B.TXT", "yx:\\dir\\b.txt", 10},
        {"longname.text", "::/DIR/A long name.text", "yx:\\dir\\alongn~1.tex", 5000},
        {"z.bin", "::/NEWDIR/Z.BIN", "yx:\\newdir\\z.bin", 16384},
        {"another.text", "::/DIR/Another long one.bin", "yx:\\dir\\anothe~1.bin", 700},
        {"empty.txt", "::/EMPTY.TXT", "yx:\\empty.txt", 0},
    };
    const size_t kFiles = sizeof files / sizeof files[0];
    std::string out;
    ASSERT_EQ(run(cat({"MTOOLS_SKIP_CHECK=1 mmd", at, "::/NEWDIR"}), &out), 0) << out;
    for (size_t i = 0; i < kFiles; ++i) {
        const std::string host = temp_path(files[i].host);
        write_host_file(host, pattern(files[i].size, 100 + (unsigned)i));
        ASSERT_EQ(run(cat({"MTOOLS_SKIP_CHECK=1 mcopy -o", at, host, " \"", files[i].dos, "\""}), &out), 0) << out;
        std::remove(host.c_str());
    }
    ASSERT_EQ(run(cat({"MTOOLS_SKIP_CHECK=1 mdel", at, "::/DIR/MINE.TXT"}), &out), 0) << out;
    ASSERT_EQ(run(cat({"MTOOLS_SKIP_CHECK=1 mlabel", at, "\"::MY CARD\""}), &out), 0) << out;
    ASSERT_EQ(run(cat({"MTOOLS_SKIP_CHECK=1 mdir -/", at, "::/"}), &out), 0) << out;
    ASSERT_EQ(card.vol.import_sectors(read_host_file(img)), SM_OK);
    for (size_t i = 0; i < kFiles; ++i) {
        std::vector<uint8_t> back;
        ASSERT_EQ(card.vol.get(files[i].card, back), SM_OK) << files[i].card << "\n" << out;
        EXPECT_EQ(back, pattern(files[i].size, 100 + (unsigned)i)) << files[i].card;
    }
    // The root lists the volume label entry among the files.
    std::vector<CardVolume::Entry> root;
    ASSERT_EQ(card.vol.list("yx:\\", root), SM_OK);
    bool label = false, a_bin = false;
    for (const auto& e : root) {
        label = label || (e.name == "MY CARD" && (e.attr.attr & 0x08));
        a_bin = a_bin || e.name == "A.BIN";
    }
    EXPECT_TRUE(label && a_bin);
    std::vector<uint8_t> gone;
    EXPECT_EQ(card.vol.get("yx:\\dir\\mine.txt", gone), ERR_NOT_FOUND);
    // Long-name entries are not listed, and go with their file.
    std::vector<CardVolume::Entry> entries;
    ASSERT_EQ(card.vol.list("yx:\\dir", entries), SM_OK);
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "B.TXT", "ALONGN~1.TEX", "ANOTHE~1.BIN"}));
    ASSERT_EQ(card.vol.remove_file("yx:\\dir\\anothe~1.bin"), SM_OK);
    // A rename drops the long name that no longer fits the entry.
    ASSERT_EQ(smRenameFile("yx:\\dir\\alongn~1.tex", "yx:\\dir\\long.tex"), SM_OK);
    std::vector<uint8_t> back;
    ASSERT_EQ(card.vol.get("yx:\\dir\\long.tex", back), SM_OK);
    EXPECT_EQ(back, pattern(5000, 102));
    ASSERT_EQ(card.vol.put("yx:\\dir", "after.bin", pattern(3000, 9)), SM_OK);
    // An empty file written elsewhere has no cluster: writing it takes one
    // and leaves the root alone.
    F_HANDLE h;
    ASSERT_EQ(YxFileOpen("yx:\\empty.txt", OPEN_R | OPEN_W, &h), SM_OK);
    const std::vector<uint8_t> filled = pattern(3000, 11);
    ASSERT_EQ(YxFileWrite(h, filled.data(), (udword)filled.size()), SM_OK);
    ASSERT_EQ(YxFileClose(h), SM_OK);
    ASSERT_EQ(card.vol.get("yx:\\empty.txt", back), SM_OK);
    EXPECT_EQ(back, filled);
    ASSERT_EQ(card.vol.get("yx:\\a.bin", back), SM_OK);
    EXPECT_EQ(back, pattern(70000, 100));
    export_volume(card.vol, img);
    EXPECT_EQ(fsck_partition(img, offset, out), 0) << out;
    std::remove(img.c_str());
}

// A new file owns a cluster from its creation, and keeps it at size 0;
// fsck.fat remarks on exactly that and on nothing else.
TEST(FatInteropBack, EmptyFilesKeepTheirCluster) {
    Card card(DI_4M, "empty");
    unsigned bad = 0;
    ASSERT_EQ(card.vol.format("NO NAME", false, bad), SM_OK);
    ASSERT_EQ(card.vol.put("yx:\\", "empty.txt", {}), SM_OK);
    const std::string img = temp_path("empty.img");
    const size_t offset = export_volume(card.vol, img);
    std::string out;
    fsck_partition(img, offset, out);
    EXPECT_NE(out.find("/EMPTY.TXT\n  File size is 0 bytes, cluster chain length is > 0 bytes."), std::string::npos)
        << out;
    std::string rest = out.substr(out.find("Truncating file to 0 bytes.") + 28);
    EXPECT_EQ(rest.find("\n  "), std::string::npos) << out;
    std::remove(img.c_str());
}

// Fresh cards of every size, formatted as the card commands do (no label)
// and exported as the volume alone, pass fsck.fat and mtools with their
// default checks; exported as stored, the one remark is the cluster an
// empty file keeps by design.
TEST(FatInteropFresh, EverySizePassesOtherToolsDefaultChecks) {
    for (int model = DI_1M; model <= DI_128M; ++model) {
        SCOPED_TRACE(yx::card::model_name(model));
        Card card(model, cat({"fresh", std::to_string(model)}));
        unsigned bad = 1;
        ASSERT_EQ(card.vol.format("", false, bad), SM_OK);
        EXPECT_EQ(bad, 0u);
        ASSERT_EQ(card.vol.make_dir("yx:\\game"), SM_OK);
        ASSERT_EQ(card.vol.put("yx:\\game", "a.bin", pattern(20000, 1)), SM_OK);
        ASSERT_EQ(card.vol.put("yx:\\", "empty.txt", {}), SM_OK);
        std::vector<uint8_t> vol;
        ASSERT_EQ(card.vol.export_volume(vol), SM_OK);
        const std::string img = temp_path(cat({"fresh", std::to_string(model), ".img"}));
        write_host_file(img, vol);
        std::string out;
        EXPECT_EQ(run(cat({"fsck.fat -n ", img}), &out), 1) << out;  // the empty file's cluster
        const std::string remark = "/EMPTY.TXT\n  File size is 0 bytes, cluster chain length is > 0 bytes.\n"
                                   "  Truncating file to 0 bytes.\n";
        ASSERT_NE(out.find(remark), std::string::npos) << out;
        out.erase(out.find(remark), remark.size());
        EXPECT_EQ(out.find("\n "), std::string::npos) << out;
        // Exported with empty files that name no cluster, the volume has
        // nothing to remark, and the card keeps its own form.
        YXFILEATTR kept{};
        ASSERT_EQ(YxFileAttr("yx:\\empty.txt", &kept), SM_OK);
        ASSERT_EQ(card.vol.export_volume(vol, true), SM_OK);
        write_host_file(img, vol);
        EXPECT_EQ(run(cat({"fsck.fat -n ", img}), &out), 0) << out;
        EXPECT_EQ(run(cat({"env -u MTOOLS_SKIP_CHECK mdir -i ", img, " ::"}), &out), 0) << out;
        EXPECT_NE(out.find("EMPTY    TXT         0"), std::string::npos) << out;
        YXFILEATTR now{};
        ASSERT_EQ(YxFileAttr("yx:\\empty.txt", &now), SM_OK);
        EXPECT_EQ(now.cluster, kept.cluster);
        EXPECT_NE(now.cluster, 0u);
        ASSERT_EQ(card.vol.remove_file("yx:\\empty.txt"), SM_OK);
        ASSERT_EQ(card.vol.export_volume(vol), SM_OK);
        write_host_file(img, vol);
        EXPECT_EQ(run(cat({"fsck.fat -n ", img}), &out), 0) << out;
        EXPECT_EQ(run(cat({"env -u MTOOLS_SKIP_CHECK mdir -i ", img, " ::/GAME"}), &out), 0) << out;
        EXPECT_NE(out.find("A        BIN     20000"), std::string::npos) << out;
        std::remove(img.c_str());
    }
}

TEST(FatWorkbench, PutRefusesWhatItCannotStoreWhole) {
    Card card(DI_1M, "put");
    unsigned bad = 0;
    ASSERT_EQ(card.vol.format("", false, bad), SM_OK);
    ASSERT_EQ(card.vol.put("yx:\\", "a.txt", pattern(10, 1)), SM_OK);
    EXPECT_EQ(card.vol.put("yx:\\", "a.txt", pattern(20, 2)), ERR_FILE_EXIST);
    EXPECT_EQ(card.vol.put("yx:\\", "abcdefghi.txt", pattern(20, 2)), ERR_INVALID_PARAM);
    EXPECT_EQ(card.vol.put("yx:\\", "abcdefghijk", pattern(20, 2)), ERR_INVALID_PARAM);
    EXPECT_EQ(card.vol.put("yx:\\", "a b.txt", pattern(20, 2)), ERR_INVALID_PARAM);
    std::vector<uint8_t> back;
    ASSERT_EQ(card.vol.get("yx:\\a.txt", back), SM_OK);
    EXPECT_EQ(back, pattern(10, 1));
    // Too big for the card: nothing of it stays.
    sVOL_INFO before, after;
    ASSERT_EQ(card.vol.volume_info(before), SM_OK);
    EXPECT_EQ(card.vol.put("yx:\\", "huge.bin", pattern(2 * 1024 * 1024, 3)), ERR_NO_EMPTY_CLUSTER);
    EXPECT_EQ(card.vol.get("yx:\\huge.bin", back), ERR_NOT_FOUND);
    ASSERT_EQ(card.vol.volume_info(after), SM_OK);
    EXPECT_EQ(after.used_size, before.used_size);
    // A MIDI file is stored as a sound file with its header.
    std::string stored;
    ASSERT_EQ(card.vol.put("yx:\\", "song.mid", pattern(300, 4), &stored), SM_OK);
    EXPECT_EQ(stored, "yx:\\song.sbg");
    ASSERT_EQ(card.vol.get("yx:\\song.sbg", back), SM_OK);
    ASSERT_EQ(back.size(), 308u);
    EXPECT_EQ(std::string(back.begin(), back.begin() + 4), "sbg ");
    EXPECT_EQ(back[4] | back[5] << 8, 300);
    EXPECT_EQ(card.vol.put("yx:\\", "song.mid", pattern(300, 4)), ERR_FILE_EXIST);
}

TEST(FatWorkbench, TreeListsEveryDirectoryParentsFirst) {
    Card card(DI_4M, "tree");
    unsigned bad = 0;
    ASSERT_EQ(card.vol.format("", false, bad), SM_OK);
    for (const char* d : {"yx:\\a", "yx:\\a\\b", "yx:\\a\\b\\c", "yx:\\z"}) ASSERT_EQ(card.vol.make_dir(d), SM_OK);
    ASSERT_EQ(card.vol.put("yx:\\a\\b", "f.txt", pattern(5, 1)), SM_OK);
    std::vector<std::string> dirs;
    ASSERT_EQ(card.vol.tree(dirs), SM_OK);
    EXPECT_EQ(dirs, (std::vector<std::string>{"yx:\\", "yx:\\A\\", "yx:\\Z\\", "yx:\\A\\B\\", "yx:\\A\\B\\C\\"}));
    ASSERT_EQ(card.vol.remove_dir("yx:\\a"), SM_OK);
    ASSERT_EQ(card.vol.tree(dirs), SM_OK);
    EXPECT_EQ(dirs, (std::vector<std::string>{"yx:\\", "yx:\\Z\\"}));
}

// The workbench writes exactly 512 bytes through at once; the console keeps
// them cached. Both reach the same card.
TEST(FatWorkbench, FullSectorWritesGoThrough) {
    Card card(DI_4M, "sector");
    unsigned bad = 0;
    ASSERT_EQ(card.vol.format("", false, bad), SM_OK);
    F_HANDLE h;
    ASSERT_EQ(YxFileCreate("yx:\\s.bin", NOT_IF_EXIST, &h), SM_OK);
    std::vector<uint8_t> bytes = pattern(512, 5);
    const unsigned long before = yxsmc_op_count();
    ASSERT_EQ(YxFileWrite(h, bytes.data(), 512), SM_OK);
    EXPECT_GT(yxsmc_op_count(), before);  // programmed at once
    ASSERT_EQ(YxFileClose(h), SM_OK);
    std::vector<uint8_t> back;
    ASSERT_EQ(card.vol.get("yx:\\s.bin", back), SM_OK);
    EXPECT_EQ(back, bytes);
    // Re-opening the image releases every block of the stack.
    card.vol.close();
    EXPECT_EQ(yxsmc_blocks_held(), 0u);
}

}  // namespace
