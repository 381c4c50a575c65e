// The card protocol between the serial link and yxconsole over a
// pseudo-terminal: what goes on the wire, what the console answers, and
// what ends up on its card.
#include <gtest/gtest.h>

#include <filesystem>

#include "card/card_tree.h"
#include "serial/card_protocol.h"
#include "serial_fixture.h"

namespace {

using namespace cardtest;
using yx::serial::CSerialLink;
using yx::serial::ItemState;
using yx::serial::TransferFile;

// The block lengths the PC sent for each file of a recorded transfer.
std::vector<std::vector<unsigned>> block_lengths(const Bytes& wire) {
    std::vector<std::vector<unsigned>> files;
    std::size_t i = 0;
    // A recording that does not open with a transfer request yields no files, which the callers
    // see as a mismatch.
    if (wire.size() < 2 || wire[0] != 0xD0) return files;
    // Skips the request byte, the path's length byte and the path: 6 bytes for yx:\.
    i = 2 + wire[1];
    while (i < wire.size()) {
        // For data.bin this is 1 + 8 + 4 = 13 bytes, which puts i on the first block length.
        i += 1 + wire[i] + 4;  // name length, name, size
        files.emplace_back();
        for (;;) {
            // A recording that breaks off keeps the lengths read so far, without the closing 0.
            if (i + 2 > wire.size()) return files;
            // The low byte comes first: 0x00 0x80 is 0x8000, or 32768.
            const unsigned n = wire[i] | wire[i + 1] << 8;
            files.back().push_back(n);
            // Jumps over the data as well, so file bytes that look like a length or a request are
            // not taken for one.
            i += 2 + n;
            if (n == 0) break;
        }
        // 0xD5 announces another file, whose name length follows at once. Any other byte, such as
        // the final 0xD6, ends the walk.
        if (i < wire.size() && wire[i] == 0xD5) ++i;
        else break;
    }
    return files;
}

// A console on a fresh card and an open link to it. The console gets --allow-format because
// without it a format request is refused.
class SerialExchange : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = temp_dir();
        image_ = formatted_image(dir_);
        console_ = std::make_unique<Console>(image_, 10000, std::vector<std::string>{"--allow-format"});
        ASSERT_TRUE(link_.open(console_->device(), 115200)) << link_.error();
    }
    // Must come before a test reads the image directly: it closes the line and stops the console
    // that holds the card. No exchange is possible after it.
    void finish() {
        link_.close();
        console_->stop();
    }
    std::string dir_, image_;
    std::unique_ptr<Console> console_;
    CSerialLink link_;
};

// A file size and the block lengths it must produce on the wire, with the closing 0 that ends each
// file.
struct SizeCase {
    std::size_t size;
    std::vector<unsigned> blocks;
};

class SerialFileSizes : public SerialExchange, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SerialFileSizes, BlocksOnTheWireAndBytesOnTheCard) {
    const SizeCase& c = GetParam();
    // The size also seeds the pattern, so the contents follow from the case.
    const Bytes data = pattern(c.size, static_cast<unsigned>(c.size));
    const std::string pc = dir_ + "/data.bin";
    write_file(pc, data);
    std::vector<TransferFile> files{{pc}};
    // Passes the exchange on to the real link and keeps the bytes the PC sent in rec.sent.
    RecordingLink rec(link_);
    std::vector<int> positions;
    yx::serial::TransferObserver obs;
    obs.progress = [&](int p) { positions.push_back(p); };
    const auto out = yx::serial::transfer_files(rec, "yx:\\", files, obs);
    ASSERT_TRUE(out.ok()) << out.messages[0].text;
    EXPECT_EQ(out.messages[0].text, "모두 전송했습니다");
    EXPECT_EQ(files[0].state, ItemState::Transferred);

    // The size goes out as four bytes, low byte first: 70000 is 0x00011170, so 70 11 01 00. The
    // last one is fixed at 0 here, which holds for sizes below 16777216; a larger case would need
    // its own top byte.
    const Bytes head{0xD0, 4, 'y', 'x', ':', '\\', 8, 'd', 'a', 't', 'a', '.', 'b', 'i', 'n',
                     static_cast<std::uint8_t>(c.size), static_cast<std::uint8_t>(c.size >> 8),
                     static_cast<std::uint8_t>(c.size >> 16), 0};
    ASSERT_GE(rec.sent.size(), head.size());
    EXPECT_EQ(Bytes(rec.sent.begin(), rec.sent.begin() + head.size()), head);
    EXPECT_EQ(block_lengths(rec.sent), std::vector<std::vector<unsigned>>{c.blocks});
    // The end of the whole transfer, sent once after the last file's closing length.
    EXPECT_EQ(rec.sent.back(), 0xD6);
    // Holds for the empty file too: progress is reported even when there are no bytes to count.
    ASSERT_FALSE(positions.empty());
    for (int p : positions) EXPECT_LE(p, 100);

    finish();
    Bytes back;
    ASSERT_TRUE(card_file(image_, "yx:\\data.bin", back));
    EXPECT_EQ(back, data);
}

// The sizes sit on the edges of the block rule: nothing but the closing 0, one short block, one
// exactly full block with no short one after it, and 2 * 32768 + 4464 = 70000.
INSTANTIATE_TEST_SUITE_P(Sizes, SerialFileSizes,
                         ::testing::Values(SizeCase{0, {0}}, SizeCase{5, {5, 0}}, SizeCase{32768, {32768, 0}},
                                           SizeCase{70000, {32768, 32768, 4464, 0}}),
                         [](const ::testing::TestParamInfo<SizeCase>& i) { return "Bytes" + std::to_string(i.param.size); });

TEST_F(SerialExchange, ExactBlockSendsLengthBytes0080) {
    const std::string pc = dir_ + "/blk.bin";
    write_file(pc, pattern(32768, 3));
    std::vector<TransferFile> files{{pc}};
    RecordingLink rec(link_);
    ASSERT_TRUE(yx::serial::transfer_files(rec, "yx:\\", files).ok());
    // 18, the index of the first block length, since blk.bin has 7 characters.
    const std::size_t at = 2 + 4 + 1 + 7 + 4;  // request, path, name, size
    ASSERT_GT(rec.sent.size(), at + 1);
    EXPECT_EQ(rec.sent[at], 0x00);
    EXPECT_EQ(rec.sent[at + 1], 0x80);
}

TEST_F(SerialExchange, TwoFilesOneTransfer) {
    const Bytes a = pattern(1000, 1), b = pattern(40000, 2);
    write_file(dir_ + "/a.gxf", a);
    write_file(dir_ + "/b.sef", b);
    // Made over the bare link before the recorder exists, because block_lengths expects the
    // recording to begin with the transfer request.
    ASSERT_TRUE(yx::serial::create_dir(link_, "yx:\\game").ok());
    std::vector<TransferFile> files{{dir_ + "/a.gxf"}, {dir_ + "/b.sef"}};
    std::vector<std::pair<std::size_t, ItemState>> states;
    yx::serial::TransferObserver obs;
    obs.state = [&](std::size_t i, ItemState s) { states.emplace_back(i, s); };
    RecordingLink rec(link_);
    ASSERT_TRUE(yx::serial::transfer_files(rec, "yx:\\game\\", files, obs).ok());
    // The file data may hold 0xD5 as well, so the count can only be a lower bound. The check for
    // two files below is the strict one, as block_lengths reaches a second file only through a
    // real 0xD5.
    EXPECT_EQ(std::count(rec.sent.begin(), rec.sent.end(), 0xD5) >= 1, true);
    EXPECT_EQ(rec.sent.back(), 0xD6);
    EXPECT_EQ(block_lengths(rec.sent).size(), 2u);
    // The first file is finished before the second one starts.
    const std::vector<std::pair<std::size_t, ItemState>> want{{0, ItemState::Transferring},
                                                              {0, ItemState::Transferred},
                                                              {1, ItemState::Transferring},
                                                              {1, ItemState::Transferred}};
    EXPECT_EQ(states, want);
    finish();
    Bytes back;
    ASSERT_TRUE(card_file(image_, "yx:\\game\\a.gxf", back));
    EXPECT_EQ(back, a);
    ASSERT_TRUE(card_file(image_, "yx:\\game\\b.sef", back));
    EXPECT_EQ(back, b);
}

TEST_F(SerialExchange, SkipsItemsThatAreNotReady) {
    write_file(dir_ + "/a.yxg", pattern(10, 1));
    write_file(dir_ + "/b.yxg", pattern(10, 2));
    // The first item is marked as already transferred although the card is empty, so a single name
    // at the end shows that the state decides, not the card.
    std::vector<TransferFile> files{{dir_ + "/a.yxg", ItemState::Transferred}, {dir_ + "/b.yxg"}};
    ASSERT_TRUE(yx::serial::transfer_files(link_, "yx:\\", files).ok());
    finish();
    EXPECT_EQ(card_names(image_, "yx:\\").size(), 1u);
}

TEST_F(SerialExchange, FileAlreadyOnTheCardFailsAndStops) {
    write_file(dir_ + "/a.yxg", pattern(100, 1));
    write_file(dir_ + "/b.yxg", pattern(100, 2));
    std::vector<TransferFile> first{{dir_ + "/a.yxg"}};
    ASSERT_TRUE(yx::serial::transfer_files(link_, "yx:\\", first).ok());
    std::vector<TransferFile> again{{dir_ + "/a.yxg"}, {dir_ + "/b.yxg"}};
    const auto out = yx::serial::transfer_files(link_, "yx:\\", again);
    EXPECT_FALSE(out.ok());
    EXPECT_EQ(out.messages[0].text, dir_ + "/a.yxg\n파일을 전송하는 도중 오류가 발생했습니다");
    EXPECT_EQ(out.messages[0].caption, "확인");
    EXPECT_EQ(again[0].state, ItemState::Error);
    // Still Ready, not Error: the list stops at the first failure and later files are left
    // untouched for another try.
    EXPECT_EQ(again[1].state, ItemState::Ready);
}

// Another program cuts the PC file short after the first block went out:
// the file fails, says why, and leaves nothing on the card.
TEST_F(SerialExchange, FileCutShortWhileSentFailsAndSaysWhy) {
    const std::string pc = dir_ + "/cut.bin";
    write_file(pc, pattern(100000, 3));
    std::vector<TransferFile> files{{pc}};
    yx::serial::TransferObserver obs;
    obs.bytes = [&](std::uint64_t sent, std::uint64_t) {
        // Strikes once, right after the first full block. The console was promised 100000 bytes
        // and still expects 67232, but the shortened file has only 7232 left.
        if (sent == 32768) std::filesystem::resize_file(pc, 40000);
    };
    const auto out = yx::serial::transfer_files(link_, "yx:\\", files, obs);
    EXPECT_FALSE(out.ok());
    EXPECT_EQ(out.reason, "the file got shorter while it was sent");
    EXPECT_EQ(files[0].state, ItemState::Error);
    finish();
    // The block that did arrive must not stay behind as a partial file.
    EXPECT_TRUE(card_names(image_, "yx:\\").empty());
}

TEST_F(SerialExchange, TargetDirectoryThatCannotBeMade) {
    write_file(dir_ + "/a.yxg", pattern(10, 1));
    std::vector<TransferFile> files{{dir_ + "/a.yxg"}};
    // Two levels are missing, so creating the target fails for want of its parent. That happens
    // before any file is begun, which is why the item stays Ready below.
    const auto out = yx::serial::transfer_files(link_, "yx:\\no\\such\\", files);
    EXPECT_EQ(out.status, yx::serial::Status::Refused);
    EXPECT_EQ(out.messages[0].text,
              "지정한 경로의 디렉토리가 존재하지 않고 습니다\n지정한 경로의 디렉토리를 생성할 수 없습니다");
    EXPECT_EQ(files[0].state, ItemState::Ready);
}

TEST_F(SerialExchange, CreateAndRemoveWithEachReply) {
    struct Step {
        bool create;
        const char* path;
        const char* message;
        const char* caption;
    };
    // The steps build on each other and must keep their order: the second needs the game made by
    // the first, and the last needs it gone.
    const Step steps[] = {
        {true, "yx:\\game", "디렉토리 생성이 완료되었습니다", "확인"},
        {true, "yx:\\game", "지정한 경로는 이미 존재합니다", "오류"},
        {true, "yx:\\game\\demo", "디렉토리 생성이 완료되었습니다", "확인"},
        {true, "yx:\\none\\sub", "상위 경로가 존재하지 않습니다", "오류"},
        {true, "yx:\\game\\toolongname", "상위 경로가 존재하지 않습니다", "오류"},  // refused: not 8.3
        {false, "yx:\\game", "성공적으로 디렉토리를 삭제했습니다", "확인"},
        {false, "yx:\\game", "지정한 디렉토리가 존재하지 않습니다", "확인"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.path);
        const auto out = s.create ? yx::serial::create_dir(link_, s.path) : yx::serial::remove_dir(link_, s.path);
        ASSERT_EQ(out.messages.size(), 1u);
        EXPECT_EQ(out.messages[0].text, s.message);
        EXPECT_EQ(out.messages[0].caption, s.caption);
    }
    finish();
    // game was the only directory in the root and took demo with it, so anything found here would
    // come from a request that was refused.
    EXPECT_TRUE(card_names(image_, "yx:\\").empty());
}

TEST_F(SerialExchange, DirectoryListFeedsTheTree) {
    // Parents are listed before their children, as each request needs the directory above it to
    // exist.
    for (const char* p : {"yx:\\game", "yx:\\game\\demo", "yx:\\x", "yx:\\game\\demo\\deep"})
        ASSERT_TRUE(yx::serial::create_dir(link_, p).ok()) << p;
    std::vector<std::string> paths;
    yx::card::CardTree tree;
    const auto out = yx::serial::list_dirs(link_, [&](const std::string& p) {
        paths.push_back(p);
        tree.insert(p);
    });
    ASSERT_TRUE(out.ok());
    ASSERT_EQ(out.messages.size(), 1u);
    EXPECT_EQ(out.messages[0].text, "모두 끝났습니다");
    // The root itself is reported too, ahead of the four directories made above.
    ASSERT_EQ(paths.size(), 5u);
    EXPECT_EQ(paths[0], "yx:\\");
    ASSERT_EQ(tree.nodes().size(), 5u);  // every directory found its parent
    for (const auto& n : tree.nodes())
        if (n.label == "deep") {
            // A node's parent is an index into nodes(), so this checks that deep hangs below demo
            // and not just somewhere in the tree.
            EXPECT_EQ(tree.nodes()[n.parent].label, "demo");
        }
}

TEST_F(SerialExchange, FormatEmptiesTheCard) {
    // Gives the format something to remove; on a fresh card the final check would pass without it.
    ASSERT_TRUE(yx::serial::create_dir(link_, "yx:\\game").ok());
    const auto out = yx::serial::format_card(link_);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out.messages[0].text, "포맷을 완료 했습니다");
    EXPECT_EQ(out.messages[0].caption, "확인");
    finish();
    EXPECT_TRUE(card_names(image_, "yx:\\").empty());
}

}  // namespace
