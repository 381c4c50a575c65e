// The "assetbench card" subcommands on the FAT volume of an image, run as
// the program a user runs: output, exit status and the card afterwards.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <ctime>
#include <string>

#include "card_bytes.h"

using namespace fattest;

namespace {

struct Result {
    int status;
    std::string out;
};

// Runs assetbench with the words given (each one quoted).
Result assetbench(std::initializer_list<std::string> words) {
    const char* bin = std::getenv("YX_BINARY_DIR");
    std::string cmd = cat({bin ? bin : ".", "/bin/assetbench"});
    for (const std::string& w : words) cmd += cat({" '", w, "'"});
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
    const time_t t = time(nullptr) + offset;
    struct tm tm{};
    localtime_r(&t, &tm);
    char buf[16];
    strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
}

class FatCardCli : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = cat({"/tmp/yxcli_", std::to_string(::getpid())});
        ASSERT_EQ(std::system(cat({"mkdir -p ", dir_}).c_str()), 0);
        img_ = cat({dir_, "/c.smc"});
        ASSERT_EQ(assetbench({"card", "create", "--maker", "samsung", "--model", "DI_4M", img_}).status, 0);
    }
    void TearDown() override { std::system(cat({"rm -rf ", dir_}).c_str()); }
    std::string host(const std::string& name, size_t size, unsigned seed) {
        std::string path = cat({dir_, "/", name});
        write_host_file(path, pattern(size, seed));
        return path;
    }
    std::string dir_, img_;
};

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
    auto dated = [&](const std::string& head, const std::string& name) {
        return r.out.find(head + today) != std::string::npos || r.out.find(head + before) != std::string::npos
                   ? r.out.find(name) != std::string::npos
                   : false;
    };
    EXPECT_TRUE(dated("<DIR> 0x10          0 ", " LVL\n")) << r.out;
    EXPECT_TRUE(dated("      0x20      30000 ", " A.BIN\n")) << r.out;
    r = assetbench({"card", "tree", "--image", img_});
    EXPECT_EQ(r.out, "yx:\\\nyx:\\GAME\\\nyx:\\GAME\\LVL\\\n");
    const std::string got = cat({dir_, "/got.bin"});
    ASSERT_EQ(assetbench({"card", "get", "--image", img_, "yx:\\game\\a.bin", got}).status, 0);
    EXPECT_EQ(read_host_file(got), pattern(30000, 1));
    r = assetbench({"card", "info", "--image", img_});
    EXPECT_NE(r.out.find("volume: total"), std::string::npos) << r.out;
    ASSERT_EQ(assetbench({"card", "rm", "--image", img_, "yx:\\game\\a.bin"}).status, 0);
    EXPECT_NE(assetbench({"card", "get", "--image", img_, "yx:\\game\\a.bin", got}).status, 0);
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
    ASSERT_EQ(vol.size(), 7973u * 512);
    EXPECT_EQ(vol[0x1FE], 0x55);
    EXPECT_EQ(std::string(vol.begin() + 0x36, vol.begin() + 0x3E), "FAT12   ");
    ASSERT_EQ(assetbench({"card", "export-fat", "--image", img_, "--whole", fat}).status, 0);
    EXPECT_EQ(read_host_file(fat).size(), 8000u * 512);
}

// Every refusal prints its reason and exits non-zero; a refused put leaves
// nothing on the card.
TEST_F(FatCardCli, Refusals) {
    ASSERT_EQ(assetbench({"card", "format", "--image", img_}).status, 0);
    const std::string a = host("a.bin", 100, 1);
    ASSERT_EQ(assetbench({"card", "put", "--image", img_, "yx:\\", a}).status, 0);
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
        {{"mkdir", "--image", img_, "yx:\\a b"}, "상위 경로를 찾을 수 없습니다"},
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
        switch (words.size()) {
        case 3: r = assetbench({words[0], words[1], words[2]}); break;
        case 5: r = assetbench({words[0], words[1], words[2], words[3], words[4]}); break;
        case 6: r = assetbench({words[0], words[1], words[2], words[3], words[4], words[5]}); break;
        default: FAIL() << "unexpected word count";
        }
        EXPECT_NE(r.status, 0) << c.text;
        EXPECT_NE(r.out.find(c.text), std::string::npos) << c.text << " in: " << r.out;
    }
    Result r = assetbench({"card", "ls", "--image", img_, "yx:\\"});
    EXPECT_EQ(r.out.find("ABCDEF"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("TOOLON"), std::string::npos) << r.out;
    // A blank card is not formatted.
    const std::string blank = cat({dir_, "/blank.smc"});
    ASSERT_EQ(assetbench({"card", "create", "--maker", "toshiba", "--model", "DI_1M", blank}).status, 0);
    r = assetbench({"card", "ls", "--image", blank, "yx:\\"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("ERR_NOT_FORMATTED"), std::string::npos) << r.out;
}

}  // namespace
