// The card utility's operations on a virtual card image (workbench build).
#include <gtest/gtest.h>

#include <regex>

#include "card/virtual_card.h"
#include "serial_fixture.h"

namespace {

using namespace cardtest;
using yx::card::LoadResult;
using yx::card::VirtualCard;

// Gives each test a loaded card on its own freshly formatted image of the default model row, 4.
// Tests that check stored files close card_ first and then read the image back through card_file
// or card_names, so the check goes through the image and not through the card object.
class VirtualCardOps : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = temp_dir();
        image_ = formatted_image(dir_);
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs on an
        // unloaded card.
        ASSERT_EQ(card_.load(image_), LoadResult::Ok);
    }
    std::string dir_, image_;
    VirtualCard card_;
};

TEST_F(VirtualCardOps, MidiIsStoredAsSoundFileAndSecondPutFails) {
    const Bytes midi = pattern(5000, 4);
    write_file(dir_ + "/song.mid", midi);
    std::vector<int> progress;
    ASSERT_TRUE(card_.store_file(dir_ + "/song.mid", "yx:\\", [&](int p) { progress.push_back(p); }));
    EXPECT_FALSE(card_.store_file(dir_ + "/song.mid", "yx:\\"));  // the target exists
    EXPECT_EQ(progress, (std::vector<int>{0, 96}));  // one 32 KiB write
    card_.close();
    Bytes back;
    ASSERT_TRUE(card_file(image_, "yx:\\song.sbg", back));
    // The stored file is an 8-byte header followed by the MIDI bytes unchanged: the tag, then the
    // length, low byte first. 5000 is 0x1388, which gives 88 13 00 00.
    Bytes want{'s', 'b', 'g', ' ', 5000 & 0xFF, 5000 >> 8, 0, 0};
    want.insert(want.end(), midi.begin(), midi.end());
    EXPECT_EQ(back, want);
    EXPECT_FALSE(card_file(image_, "yx:\\song.mid", back));
}

TEST_F(VirtualCardOps, OtherFilesByteForByte) {
    const Bytes data = pattern(70000, 5);
    write_file(dir_ + "/pic.yxg", data);
    ASSERT_TRUE(card_.create_dir("yx:\\game").ok());
    std::vector<int> progress;
    ASSERT_TRUE(card_.store_file(dir_ + "/pic.yxg", "yx:\\game\\", [&](int p) { progress.push_back(p); }));
    // The values fit bytes written * 96 / 70000, rounded down: 32768 gives 44, 65536 gives 89, and
    // the last, shorter write gives 96.
    EXPECT_EQ(progress, (std::vector<int>{0, 44, 89, 96}));  // after each 32 KiB write
    card_.close();
    Bytes back;
    ASSERT_TRUE(card_file(image_, "yx:\\game\\pic.yxg", back));
    EXPECT_EQ(back, data);
}

TEST_F(VirtualCardOps, FailedStoreLeavesNothing) {
    write_file(dir_ + "/toolongname.yxg", pattern(100, 1));
    EXPECT_FALSE(card_.store_file(dir_ + "/toolongname.yxg", "yx:\\"));
    EXPECT_FALSE(card_.store_file(dir_ + "/missing.yxg", "yx:\\"));
    // Two reasons to fail at once: the long name and a folder that was not created.
    EXPECT_FALSE(card_.store_file(dir_ + "/toolongname.yxg", "yx:\\nodir\\"));
    card_.close();
    EXPECT_TRUE(card_names(image_, "yx:\\").empty());
}

TEST_F(VirtualCardOps, FormatReportsBadBlocksAsSuccess) {
    const auto out = card_.format();
    ASSERT_TRUE(out.ok());
    EXPECT_TRUE(std::regex_match(out.messages[0].text, std::regex("Bad block : [0-9]+\n포맷이 성공적으로 끝났습니다")))
        << out.messages[0].text;
    EXPECT_EQ(out.messages[0].caption, "확인");
}

TEST_F(VirtualCardOps, FormatOfAnUnreadableImageFails) {
    card_.close();
    const std::string junk = dir_ + "/junk.smc";
    write_file(junk, Bytes(4096, 0x12));
    // Loading accepts a file of junk; the bad content shows up when format is called.
    ASSERT_EQ(card_.load(junk), LoadResult::Ok);
    const auto out = card_.format();
    EXPECT_FALSE(out.ok());
    EXPECT_EQ(out.messages[0].text, "포맷에 실패했습니다");
}

TEST_F(VirtualCardOps, DirectoryMessages) {
    EXPECT_EQ(card_.create_dir("yx:\\game").messages[0].text, "모두 끝났습니다");
    EXPECT_EQ(card_.create_dir("yx:\\game").messages[0].text, "오류가 있었습니다");
    const auto parent = card_.create_dir("yx:\\none\\sub");
    EXPECT_FALSE(parent.ok());
    EXPECT_EQ(parent.messages[0].caption, "오류");
    ASSERT_TRUE(card_.create_dir("yx:\\game\\demo").ok());
    write_file(dir_ + "/a.gxf", pattern(10, 1));
    ASSERT_TRUE(card_.store_file(dir_ + "/a.gxf", "yx:\\game\\demo\\"));
    EXPECT_TRUE(card_.remove_dir("yx:\\game").ok());  // with all it holds
    EXPECT_EQ(card_.remove_dir("yx:\\game").messages[0].text, "오류가 있었습니다");
}

TEST_F(VirtualCardOps, TreeReachesTwoLevelsBelowTheRoot) {
    for (const char* p : {"yx:\\game", "yx:\\game\\demo", "yx:\\game\\demo\\deep", "yx:\\snd"})
        ASSERT_TRUE(card_.create_dir(p).ok()) << p;
    write_file(dir_ + "/a.gxf", pattern(10, 1));
    ASSERT_TRUE(card_.store_file(dir_ + "/a.gxf", "yx:\\"));  // files are not listed
    // The order is by level: the root, the two folders below it, then demo. The folder deep, three
    // levels down, is left out.
    const std::vector<std::string> want{"yx:\\", "yx:\\game\\", "yx:\\snd\\", "yx:\\game\\demo\\"};
    EXPECT_EQ(card_.directories(), want);
}

TEST(VirtualCardLoad, MissingAndUnopenable) {
    VirtualCard card;
    EXPECT_EQ(card.load("/nonexistent/x.smc"), LoadResult::NotFound);
    EXPECT_FALSE(card.loaded());
    // A path that exists but is a folder gives the same result as a missing one.
    EXPECT_EQ(card.load("/"), LoadResult::NotFound);
}

}  // namespace
