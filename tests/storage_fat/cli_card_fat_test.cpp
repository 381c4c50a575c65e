// The "assetbench card" subcommands on the FAT volume of an image, run as
// the program a user runs: output, exit status and the card afterwards.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <ctime>
#include <string>

#include "card/card_volume.h"
#include "yxsmc.h"
#include "yxstdio/mediafat/mediafat_internal.h"
#include "card_bytes.h"
#include "scratch_file.h"

using namespace fattest;

namespace {

// The exit status and everything printed by one run; the status is -1 when the program could not
// be started or did not exit normally.
struct Result {
    int status;
    std::string out;
};

// Runs assetbench with the words given (each one quoted).
Result assetbench(std::initializer_list<std::string> words) {
    // The build folder comes from the environment; without it the program is looked for under the
    // current folder.
    const char* bin = std::getenv("YX_BINARY_DIR");
    std::string cmd = cat({bin ? bin : ".", "/bin/assetbench"});
    // Single quotes keep the shell from touching the backslashes and spaces of card paths. A word
    // that itself holds a single quote would break the command, so the tests must not pass one.
    for (const std::string& w : words) cmd += cat({" '", w, "'"});
    // Error messages join the normal output, which lets the tests search one string for both.
    cmd += " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    Result r{-1, ""};
    if (!p) return r;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// The local date "YYYY-MM-DD" `offset` seconds from now.
std::string local_date(long offset) {
    // WholeSession asks for now and for 60 seconds ago, so a listing made just before midnight
    // still matches one of the two dates.
    const time_t t = time(nullptr) + offset;
    struct tm tm{};
    localtime_r(&t, &tm);
    char buf[16];
    strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
}

// Gives each test a scratch folder of its own process with a blank, unformatted DI_4M image in it.
// The tests format the image themselves, since formatting is one of the commands under test.
class FatCardCli : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = cat({yxtest::scratch_dir(), "/yxcli_", std::to_string(::getpid())});
        // A fatal failure here makes gtest skip the test body, so no test runs against a missing
        // folder or image.
        ASSERT_EQ(std::system(cat({"mkdir -p ", dir_}).c_str()), 0);
        img_ = cat({dir_, "/c.smc"});
        ASSERT_EQ(assetbench({"card", "create", "--maker", "samsung", "--model", "DI_4M", img_}).status, 0);
    }
    void TearDown() override { std::system(cat({"rm -rf ", dir_}).c_str()); }
    // Makes a PC file whose bytes follow from size and seed. A test can therefore rebuild the
    // expected content with the same pattern(size, seed) instead of keeping a copy.
    std::string host(const std::string& name, size_t size, unsigned seed) {
        std::string path = cat({dir_, "/", name});
        write_host_file(path, pattern(size, seed));
        return path;
    }
    std::string dir_, img_;
};

// One card goes through the commands in the order a user might give them, and each step builds on
// the card the previous one left. The ASSERTs stop the test where going on would make no sense.
TEST_F(FatCardCli, WholeSession) {
    Result r = assetbench({"card", "format", "--image", img_, "--label", "GAMES"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Bad block : 0"), std::string::npos) << r.out;
    ASSERT_EQ(assetbench({"card", "mkdir", "--image", img_, "yx:\\game"}).status, 0);
    ASSERT_EQ(assetbench({"card", "mkdir", "--image", img_, "yx:\\game\\lvl"}).status, 0);
    const std::string a = host("a.bin", 30000, 1), b = host("readme.txt", 10, 2);
    r = assetbench({"card", "put", "--image", img_, "yx:\\game", a, b});
    ASSERT_EQ(r.status, 0) << r.out;
    r = assetbench({"card", "ls", "--image", img_, "yx:\\game"});
    ASSERT_EQ(r.status, 0) << r.out;
    // Written now: the PC's local date (either side of a midnight).
    const std::string today = local_date(0), before = local_date(-60);
    // Reads r by reference, so it judges whichever listing was run last. The date must follow the
    // attribute and size columns directly; the name is searched for separately because the time of
    // day stands between them and is not predictable.
    auto dated = [&](const std::string& head, const std::string& name) {
        return r.out.find(head + today) != std::string::npos || r.out.find(head + before) != std::string::npos
                   ? r.out.find(name) != std::string::npos
                   : false;
    };
    // The directory was made as "lvl": names are stored in capitals and listed that way.
    EXPECT_TRUE(dated("<DIR> 0x10          0 ", " LVL\n")) << r.out;
    EXPECT_TRUE(dated("      0x20      30000 ", " A.BIN\n")) << r.out;
    r = assetbench({"card", "tree", "--image", img_});
    // Compared as a whole, so an extra directory or another order fails too. Files do not appear
    // in the tree, although A.BIN is on the card.
    EXPECT_EQ(r.out, "yx:\\\nyx:\\GAME\\\nyx:\\GAME\\LVL\\\n");
    const std::string got = cat({dir_, "/got.bin"});
    ASSERT_EQ(assetbench({"card", "get", "--image", img_, "yx:\\game\\a.bin", got}).status, 0);
    EXPECT_EQ(read_host_file(got), pattern(30000, 1));
    r = assetbench({"card", "info", "--image", img_});
    EXPECT_NE(r.out.find("volume: total"), std::string::npos) << r.out;
    ASSERT_EQ(assetbench({"card", "rm", "--image", img_, "yx:\\game\\a.bin"}).status, 0);
    // The same command succeeded before the rm, so the failure shows that the file is really gone.
    EXPECT_NE(assetbench({"card", "get", "--image", img_, "yx:\\game\\a.bin", got}).status, 0);
    // The directory still holds LVL and README.TXT; rmdir takes the contents with it, and the tree
    // below is down to the root.
    ASSERT_EQ(assetbench({"card", "rmdir", "--image", img_, "yx:\\game"}).status, 0);
    r = assetbench({"card", "tree", "--image", img_});
    EXPECT_EQ(r.out, "yx:\\\n");
    r = assetbench({"card", "format", "--image", img_, "--rescue"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Bad block : "), std::string::npos) << r.out;
    const std::string fat = cat({dir_, "/fat.img"});
    // The volume alone by default (its 7973 sectors from sector 27), every
    // logical sector with --whole.
    ASSERT_EQ(assetbench({"card", "export-fat", "--image", img_, fat}).status, 0);
    const std::vector<uint8_t> vol = read_host_file(fat);
    // The 8000 logical sectors less the 27 before the volume leave 7973.
    ASSERT_EQ(vol.size(), 7973u * 512);
    // Offset 0x1FE holds the first byte of the boot sector's 55 AA signature. Finding it in the
    // first 512 bytes shows that the export begins at the volume's boot sector and not at the
    // start of the card.
    EXPECT_EQ(vol[0x1FE], 0x55);
    // The eight-byte file system type field of a FAT12 or FAT16 boot sector, padded with blanks.
    EXPECT_EQ(std::string(vol.begin() + 0x36, vol.begin() + 0x3E), "FAT12   ");
    ASSERT_EQ(assetbench({"card", "export-fat", "--image", img_, "--whole", fat}).status, 0);
    EXPECT_EQ(read_host_file(fat).size(), 8000u * 512);
}

// Every refusal prints its reason and exits non-zero; a refused put leaves
// nothing on the card.
TEST_F(FatCardCli, Refusals) {
    ASSERT_EQ(assetbench({"card", "format", "--image", img_}).status, 0);
    const std::string a = host("a.bin", 100, 1);
    // This file is what the first row below collides with, and what the rmdir row finds in place
    // of a directory.
    ASSERT_EQ(assetbench({"card", "put", "--image", img_, "yx:\\", a}).status, 0);
    // The words after "card", and a piece of the message that must appear. The PC files the rows
    // name are written while the table is being built.
    struct Case {
        std::vector<std::string> words;
        const char* text;
    } cases[] = {
        {{"put", "--image", img_, "yx:\\", a}, "ERR_FILE_EXIST"},
        {{"put", "--image", img_, "yx:\\", host("toolongname.txt", 5, 2)}, "파일 이름은 12자를 넘을 수 없습니다"},
        {{"put", "--image", img_, "yx:\\", host("abcdefghi.tx", 5, 3)}, "abcdefghi.tx: not an 8.3 name"},
        {{"put", "--image", img_, "yx:\\", cat({dir_, "/none.bin"})}, "파일을 찾을 수 없습니다"},
        {{"put", "--image", img_, "yx:\\nodir", a}, "ERR_NOT_FOUND"},
        {{"mkdir", "--image", img_, "yx:\\x\\y"}, "오류가 있었습니다 (ERR_NOT_FOUND)"},
        {{"mkdir", "--image", img_, "yx:\\a b"}, "경로에 오류가 있습니다"},
        {{"mkdir", "--image", img_, "yx:\\x\\a+b"}, "경로에 오류가 있습니다"},
        {{"mkdir", "--image", img_, "c:\\x"}, "ROOT 경로는 'yx:'로 시작합니다"},
        {{"rmdir", "--image", img_, "yx:\\a.bin"}, "오류가 있었습니다"},
        {{"ls", "--image", img_, "yx:\\none"}, "ERR_NOT_FOUND"},
        {{"rm", "--image", img_, "yx:\\none.bin"}, "ERR_NOT_FOUND"},
        {{"ls", "yx:\\"}, "usage"},
        {{"ls", "--image", cat({dir_, "/missing.smc"}), "yx:\\"}, "missing.smc"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words = {"card"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        Result r{-1, ""};
        // assetbench() takes an initializer list, whose length is fixed when compiling, so each
        // length needs its own call. The rows have 2, 4 or 5 words, which makes 3, 5 or 6 with
        // "card"; a row of another length needs a new case here or it fails the test.
        switch (words.size()) {
        case 3: r = assetbench({words[0], words[1], words[2]}); break;
        case 5: r = assetbench({words[0], words[1], words[2], words[3], words[4]}); break;
        case 6: r = assetbench({words[0], words[1], words[2], words[3], words[4], words[5]}); break;
        default: FAIL() << "unexpected word count";
        }
        // Both halves matter: a refusal that prints its reason but exits with 0 would mislead a
        // script.
        EXPECT_NE(r.status, 0) << c.text;
        EXPECT_NE(r.out.find(c.text), std::string::npos) << c.text << " in: " << r.out;
    }
    Result r = assetbench({"card", "ls", "--image", img_, "yx:\\"});
    // The first six letters are enough to catch a name that was cut to fit, be it ABCDEFGH.TX or
    // ABCDEF~1.TX.
    EXPECT_EQ(r.out.find("ABCDEF"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("TOOLON"), std::string::npos) << r.out;
    // A blank card is not formatted.
    const std::string blank = cat({dir_, "/blank.smc"});
    // Created but not formatted, so the listing has to fail for want of a file system and not for
    // want of an image.
    ASSERT_EQ(assetbench({"card", "create", "--maker", "toshiba", "--model", "DI_1M", blank}).status, 0);
    r = assetbench({"card", "ls", "--image", blank, "yx:\\"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("ERR_NOT_FORMATTED"), std::string::npos) << r.out;
}

// A put of several files that stops at one the card refuses keeps the
// files before it and names each of them; two PC files of one card name
// in one put store the first and refuse the second.
TEST_F(FatCardCli, PutThatStopsKeepsTheFilesBeforeIt) {
    ASSERT_EQ(assetbench({"card", "format", "--image", img_}).status, 0);
    const std::string one = host("one.bin", 700, 1), two = host("two.bin", 900, 2);
    // The third name has nine letters before the dot, one more than 8.3 allows, so the put stops
    // after two files have been stored.
    Result r = assetbench({"card", "put", "--image", img_, "yx:\\", one, two, host("abcdefghi.tx", 5, 3)});
    EXPECT_EQ(r.status, 1);
    // The stored files are reported in the order given, with their sizes, so the user can tell
    // what is already on the card.
    EXPECT_NE(r.out.find("yx:\\one.bin 700\nyx:\\two.bin 900\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("not an 8.3 name"), std::string::npos) << r.out;
    r = assetbench({"card", "ls", "--image", img_, "yx:\\"});
    EXPECT_NE(r.out.find("ONE.BIN"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("TWO.BIN"), std::string::npos) << r.out;

    // A second folder allows another PC file whose card name is ONE.BIN, the name one.bin already
    // has on the card.
    const std::string sub = cat({dir_, "/sub"});
    ASSERT_EQ(::mkdir(sub.c_str(), 0777), 0);
    write_host_file(sub + "/ONE.BIN", pattern(10, 9));
    const std::string three = host("three.bin", 50, 4);
    // three.bin comes first and is stored; ONE.BIN then meets the existing file and ends the put
    // with status 1.
    r = assetbench({"card", "put", "--image", img_, "yx:\\", three, sub + "/ONE.BIN"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("ERR_FILE_EXIST"), std::string::npos) << r.out;
    const std::string got = cat({dir_, "/got.bin"});
    ASSERT_EQ(assetbench({"card", "get", "--image", img_, "yx:\\one.bin", got}).status, 0);
    // Still the 700 bytes of the first put: the refused file, 10 bytes from another seed, has not
    // replaced or shortened it.
    EXPECT_EQ(read_host_file(got), pattern(700, 1));
    ASSERT_EQ(assetbench({"card", "get", "--image", img_, "yx:\\three.bin", got}).status, 0);
    // The file stored ahead of the refusal is whole, not merely listed.
    EXPECT_EQ(read_host_file(got), pattern(50, 4));
}

// PC names in UTF-8 become KS C 5601 names on the card and come back as
// UTF-8; a character KS C 5601 lacks is refused and nothing is stored.
TEST_F(FatCardCli, KoreanNamesBothWays) {
    ASSERT_EQ(assetbench({"card", "format", "--image", img_}).status, 0);
    const std::string pic = host("그림.bmp", 3000, 7);
    // The volume name is given in capitals here, which must work as well as "yx:".
    Result r = assetbench({"card", "put", "--image", img_, "YX:\\", pic});
    ASSERT_EQ(r.status, 0) << r.out;
    r = assetbench({"card", "ls", "--image", img_, "yx:\\"});
    // Hangul has no capitals, so only the extension changes.
    EXPECT_NE(r.out.find(" 그림.BMP\n"), std::string::npos) << r.out;
    // On the card: 그 = B1 D7, 림 = B8 B2, then the extension.
    const std::string whole = cat({dir_, "/whole.img"});
    ASSERT_EQ(assetbench({"card", "export-fat", "--image", img_, "--whole", whole}).status, 0);
    const std::vector<uint8_t> sectors = read_host_file(whole);
    // The name field of a directory entry: four bytes for the two syllables, four blanks to fill
    // up to eight, then the extension without a dot.
    const std::string stored = "\xB1\xD7\xB8\xB2    BMP";
    // Searching the raw sectors checks the bytes on the card itself. Going through ls alone would
    // not notice two conversions that are wrong in the same way.
    EXPECT_NE(std::string(sectors.begin(), sectors.end()).find(stored), std::string::npos);
    const std::string got = cat({dir_, "/back.bmp"});
    ASSERT_EQ(assetbench({"card", "get", "--image", img_, "yx:\\그림.bmp", got}).status, 0);
    EXPECT_EQ(read_host_file(got), pattern(3000, 7));
    ASSERT_EQ(assetbench({"card", "mkdir", "--image", img_, "yx:\\게임"}).status, 0);
    r = assetbench({"card", "tree", "--image", img_});
    // Directory names take the same conversion as file names, both on the way in and in the tree.
    EXPECT_EQ(r.out, "yx:\\\nyx:\\게임\\\n");
    // This syllable is valid UTF-8 but not among those of KS C 5601, so there is no card name to
    // give it.
    r = assetbench({"card", "put", "--image", img_, "yx:\\", host("똠.bin", 10, 1)});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("똠"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("KS C 5601"), std::string::npos) << r.out;
    r = assetbench({"card", "ls", "--image", img_, "yx:\\"});
    // A question mark would mean that the missing character had been replaced and the file stored
    // after all.
    EXPECT_EQ(r.out.find("?"), std::string::npos) << r.out;
}

// The path and name rules of the card utility, and the forms that store
// under another name, replace, and copy folders both ways.
TEST_F(FatCardCli, PathRulesAndCopyForms) {
    ASSERT_EQ(assetbench({"card", "format", "--image", img_}).status, 0);
    // Eleven letters, where a directory name may have eight.
    Result r = assetbench({"card", "mkdir", "--image", img_, "yx:\\toolongname"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("디렉토리 이름이 8자를 초과했거나 없습니다"), std::string::npos) << r.out;
    ASSERT_EQ(assetbench({"card", "mkdir", "--image", img_, "YX:\\Game"}).status, 0);
    r = assetbench({"card", "tree", "--image", img_});
    // The exact tree shows two things: the refused directory was not made in a shortened form, and
    // "Game" was stored as GAME.
    EXPECT_EQ(r.out, "yx:\\\nyx:\\GAME\\\n");
    EXPECT_EQ(r.out.find("TOOLON"), std::string::npos);

    // The base name has exactly eight letters and passes; it is the four-letter extension that
    // breaks the rule.
    const std::string longer = host("levelone.data", 50, 1);
    r = assetbench({"card", "put", "--image", img_, "yx:\\game", longer});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("not an 8.3 name"), std::string::npos) << r.out;
    // The refusal also points to the option that solves it, which the next put uses.
    EXPECT_NE(r.out.find("--as NAME"), std::string::npos) << r.out;
    ASSERT_EQ(assetbench({"card", "put", "--image", img_, "--as", "level1.dat", "yx:\\game", longer}).status, 0);
    const std::string got = cat({dir_, "/got.bin"});
    ASSERT_EQ(assetbench({"card", "get", "--image", img_, "yx:\\game\\level1.dat", got}).status, 0);
    EXPECT_EQ(read_host_file(got), pattern(50, 1));

    // Has the card name stored above but a different size and seed, so the read-back tells old
    // content from new.
    const std::string newer = host("level1.dat", 70, 2);
    // Without --replace an existing file stops the put.
    EXPECT_EQ(assetbench({"card", "put", "--image", img_, "yx:\\game", newer}).status, 1);
    ASSERT_EQ(assetbench({"card", "put", "--image", img_, "--replace", "yx:\\game", newer}).status, 0);
    ASSERT_EQ(assetbench({"card", "get", "--image", img_, "yx:\\game\\level1.dat", got}).status, 0);
    // 70 bytes from seed 2, so the new content took the place of the old 50 bytes in full.
    EXPECT_EQ(read_host_file(got), pattern(70, 2));

    // Folders: refused without -r, copied with it, and back again.
    ASSERT_EQ(std::system(cat({"mkdir -p ", dir_, "/pack/sub"}).c_str()), 0);
    // One file at the top and one in a subfolder, so that the copy has to go down a level. The
    // second is 20000 bytes long, which takes it beyond a single 8 KiB block of this card.
    write_host_file(cat({dir_, "/pack/a.txt"}), pattern(10, 3));
    write_host_file(cat({dir_, "/pack/sub/b.bin"}), pattern(20000, 4));
    // A folder without -r is an error and is not passed over in silence.
    EXPECT_EQ(assetbench({"card", "put", "--image", img_, "yx:\\", cat({dir_, "/pack"})}).status, 1);
    ASSERT_EQ(assetbench({"card", "put", "--image", img_, "-r", "yx:\\", cat({dir_, "/pack"})}).status, 0);
    const std::string out = cat({dir_, "/out"});
    // The destination folder does not exist yet; get -r has to make it and the subfolder within
    // it.
    ASSERT_EQ(assetbench({"card", "get", "--image", img_, "-r", "yx:\\pack", out}).status, 0);
    // The files come back under the card's names, in capitals, even though they went in as a.txt
    // and sub/b.bin.
    EXPECT_EQ(read_host_file(cat({out, "/A.TXT"})), pattern(10, 3));
    EXPECT_EQ(read_host_file(cat({out, "/SUB/B.BIN"})), pattern(20000, 4));
}

// One writer per image: while a program holds the image, a second writer
// is refused with a message naming the image; readers share it.
TEST_F(FatCardCli, TwoWritersOnOneImage) {
    ASSERT_EQ(assetbench({"card", "format", "--image", img_}).status, 0);
    const std::string a = host("a.bin", 100, 1);
    {
        // Holds the image for as long as this block lasts. The scope is what ends the hold, so the
        // commands that expect a refusal must stay inside it.
        yx::card::CardVolume holder;
        std::string error;
        // Opened without an access argument, which claims the image for writing; the second block
        // below asks for ReadOnly.
        ASSERT_TRUE(holder.open(img_, error)) << error;
        Result r = assetbench({"card", "put", "--image", img_, "yx:\\", a});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find(img_), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("in use"), std::string::npos) << r.out;
        r = assetbench({"card", "ls", "--image", img_, "yx:\\"});
        EXPECT_EQ(r.status, 1) << r.out;  // no reading half a write either
        // A console program with the card in its slot is refused as well
        // (where the build has one).
        const char* bin = std::getenv("YX_BINARY_DIR");
        const std::string prog = cat({bin ? bin : ".", "/bin/kernel_tour"});
        // Not every build has this program. Where it is missing the check is left out and the test
        // does not fail.
        if (::access(prog.c_str(), X_OK) == 0) {
            // The tick limit makes the program end by itself should it get the card after all, so
            // the test cannot hang.
            const std::string app = cat({prog, " --ticks 1 --card '", img_, "' 2>&1"});
            FILE* p = ::popen(app.c_str(), "r");
            ASSERT_NE(p, nullptr);
            std::string text;
            char buf[256];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
            // A non-zero wait status: the program gave up instead of running on without its card.
            EXPECT_NE(::pclose(p), 0);
            EXPECT_NE(text.find(img_), std::string::npos) << text;
            EXPECT_NE(text.find("in use"), std::string::npos) << text;
        }
    }
    {
        // Now the image is held by a reader: another reader gets in beside it, while a writer is
        // still kept out.
        yx::card::CardVolume reader;
        std::string error;
        ASSERT_TRUE(reader.open(img_, error, yx::card::CardVolume::Access::ReadOnly)) << error;
        EXPECT_EQ(assetbench({"card", "ls", "--image", img_, "yx:\\"}).status, 0);
        EXPECT_EQ(assetbench({"card", "put", "--image", img_, "yx:\\", a}).status, 1);
    }
    // The same put that was refused twice succeeds once both holders are gone. The earlier
    // refusals therefore came from the hold, and they left no A.BIN behind, which would have made
    // this put fail as a duplicate.
    EXPECT_EQ(assetbench({"card", "put", "--image", img_, "yx:\\", a}).status, 0);
}

// Sizes from the card are not trusted; check and repair mend the damage;
// a volume changed by mtools comes back, one of another geometry does not.
TEST_F(FatCardCli, CheckRepairAndImport) {
    // A sound card must pass the check first; otherwise the later failure could not be put down to
    // the damage done here.
    ASSERT_EQ(assetbench({"card", "format", "--image", img_}).status, 0);
    ASSERT_EQ(assetbench({"card", "put", "--image", img_, "yx:\\", host("f.bin", 20000, 1)}).status, 0);
    Result r = assetbench({"card", "check", "--image", img_});
    EXPECT_EQ(r.status, 0) << r.out;
    {
        // The block closes the card again before the next command, which could not open an image
        // still held for writing.
        yx::card::CardVolume card;
        std::string error;
        ASSERT_TRUE(card.open(img_, error)) << error;
        // The entry now claims 4 GiB - 1.
        std::vector<uint8_t> vol;
        ASSERT_EQ(card.export_sectors(vol), SM_OK);
        // The name field as stored, F with seven blanks and then BIN, eleven bytes without a dot.
        // Where it is found, the 32-byte directory entry begins.
        const std::string needle = "F       BIN";
        const size_t at = std::string(vol.begin(), vol.end()).find(needle);
        ASSERT_NE(at, std::string::npos);
        // Bytes 28 to 31 of a directory entry hold the file size, low byte first. Four times 0xFF
        // reads as 4294967295, while the cluster chain still has room for little more than the
        // real 20000 bytes.
        for (int i = 0; i < 4; ++i) vol[at + 28 + i] = 0xFF;
        ASSERT_EQ(card.import_sectors(vol), SM_OK);
    }
    const std::string got = cat({dir_, "/got.bin"});
    r = assetbench({"card", "get", "--image", img_, "yx:\\f.bin", got});
    EXPECT_EQ(r.status, 1);
    // The message quotes the impossible size, so the get must have compared it with the card
    // before copying.
    EXPECT_NE(r.out.find("4294967295"), std::string::npos) << r.out;
    r = assetbench({"card", "check", "--image", img_});
    EXPECT_EQ(r.status, 1) << r.out;
    r = assetbench({"card", "repair", "--image", img_});
    EXPECT_EQ(r.status, 0) << r.out;
    // Repair shortens the size to what the chain can hold and says so; the check after it has to
    // come back with 0.
    EXPECT_NE(r.out.find("cut to"), std::string::npos) << r.out;
    EXPECT_EQ(assetbench({"card", "check", "--image", img_}).status, 0);

    // mtools edits the exported volume; import-fat brings it back.
    const std::string vol = cat({dir_, "/vol.img"});
    // Exported without --whole, because mtools expects the boot sector at the very start of the
    // file.
    ASSERT_EQ(assetbench({"card", "export-fat", "--image", img_, vol}).status, 0);
    const std::string m = host("m.txt", 700, 5);
    // Needs mtools on the PC; if mcopy or mmd is missing, the test fails at this point.
    ASSERT_EQ(std::system(cat({"mcopy -i ", vol, " ", m, " ::M.TXT"}).c_str()), 0);
    ASSERT_EQ(std::system(cat({"mmd -i ", vol, " ::NEW"}).c_str()), 0);
    // Brings the changed volume back onto the same image. The file and the directory added by
    // mtools must both show up, and check must find nothing wrong with what was written.
    ASSERT_EQ(assetbench({"card", "import-fat", "--image", img_, vol}).status, 0);
    ASSERT_EQ(assetbench({"card", "get", "--image", img_, "yx:\\m.txt", got}).status, 0);
    EXPECT_EQ(read_host_file(got), pattern(700, 5));
    r = assetbench({"card", "tree", "--image", img_});
    EXPECT_NE(r.out.find("yx:\\NEW\\"), std::string::npos) << r.out;
    EXPECT_EQ(assetbench({"card", "check", "--image", img_}).status, 0);
    // A volume made for another card is refused and changes nothing.
    const std::string other = cat({dir_, "/other.img"});
    // 3986 blocks of 1 KiB are 7972 sectors, one fewer than this card's volume of 7973. So close a
    // size shows that the import compares the geometry and not just the rough capacity.
    ASSERT_EQ(std::system(cat({"mkfs.fat -C ", other, " 3986 >/dev/null"}).c_str()), 0);
    r = assetbench({"card", "import-fat", "--image", img_, other});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("geometry"), std::string::npos) << r.out;
    // The file from the earlier import is still readable, so the refusal came before anything was
    // written.
    ASSERT_EQ(assetbench({"card", "get", "--image", img_, "yx:\\m.txt", got}).status, 0);
}

// One unreadable sector in a file: check names it and the file and goes on,
// repair says it could not mend it and exits 1, export-fat writes the rest
// and names it, and the other files still read back.
TEST_F(FatCardCli, UnreadableSectorIsNamedAndNotHidden) {
    ASSERT_EQ(assetbench({"card", "format", "--image", img_}).status, 0);
    // Two files, so that damage to one can be told apart from trouble with the whole card.
    ASSERT_EQ(assetbench({"card", "put", "--image", img_, "yx:\\", host("ok.bin", 9000, 1), host("hurt.bin", 9000, 2)})
                  .status,
              0);
    // Both are needed after the card has been closed: the sector number for the expected messages,
    // the offset for the damage.
    udword sector = 0;
    size_t at = 0;
    {
        // Opened to ask the file system where the file lies. It has to be closed before the image
        // is changed behind its back and before assetbench opens it.
        yx::card::CardVolume card;
        std::string error;
        ASSERT_TRUE(card.open(img_, error)) << error;
        YXFILEATTR a{};
        ASSERT_EQ(YxFileAttr("yx:\\hurt.bin", &a), SM_OK);
        const udword spb = sm_BlockSectors(0);
        // Data clusters count from 2, hence the subtraction, and the + 1 picks the file's second
        // sector. With 16 sectors per cluster and a first cluster of 5 that is the start sector +
        // 3 * 16 + 1 = + 49. At 9000 bytes the file covers 18 sectors, so the one chosen belongs
        // to its data.
        sector = s_clusterStartSector[0] + (a.cluster - 2) * s_smInfo[0].pbr.bpb.sectors_per_cluster + 1;
        // From logical sector to position in the image file: the logical block is mapped to its
        // physical block, and the sector keeps its place within the block. With 16 sectors per
        // block, sector 100 is place 4 of logical block 6.
        at = yxsmc_page_offset(YxGetPbaFromLba(sector / spb) * spb + sector % spb);
    }
    // Two bit errors in one half of the sector: more than its ECC mends.
    std::vector<uint8_t> bytes = read_host_file(img_);
    // Each XOR flips a single bit, in two neighbouring bytes of the same 256-byte half. The ECC of
    // a half can put one wrong bit right; with two it can do no more than report the error.
    bytes[at + 10] ^= 0x01;
    bytes[at + 11] ^= 0x10;
    write_host_file(img_, bytes);
    // Check and repair must use the same wording, with the sector number and the file it belongs
    // to.
    const std::string named = "sector " + std::to_string(sector) + " of yx:\\HURT.BIN cannot be read";
    Result r = assetbench({"card", "check", "--image", img_});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(named), std::string::npos) << r.out;
    r = assetbench({"card", "repair", "--image", img_});
    // Repair cannot bring lost data back, so it has to say so and must not exit with 0.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("not mended: " + named), std::string::npos) << r.out;
    const std::string vol = cat({dir_, "/vol.img"});
    r = assetbench({"card", "export-fat", "--image", img_, vol});
    EXPECT_EQ(r.status, 1);
    // The export marks the place in its output, because the zeros in the file would otherwise look
    // like real data.
    EXPECT_NE(r.out.find("sector " + std::to_string(sector) + " (yx:\\HURT.BIN) cannot be read; exported as zeros"),
              std::string::npos)
        << r.out;
    // In spite of exit status 1 the volume has been written, so the readable rest can be rescued.
    EXPECT_EQ(read_host_file(vol).empty(), false);
    const std::string got = cat({dir_, "/got.bin"});
    ASSERT_EQ(assetbench({"card", "get", "--image", img_, "yx:\\ok.bin", got}).status, 0);
    // The neighbouring file reads back whole: one bad sector does not make the card unusable.
    EXPECT_EQ(read_host_file(got), pattern(9000, 1));
}

}  // namespace
