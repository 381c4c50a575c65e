// yxconsole trusts nothing it receives: raw requests over the pseudo-
// terminal with paths that are too long, names that are not 8.3, blocks
// longer than announced and senders that stall. Each gets its reply byte
// or is timed out, no half-written file stays on the card, and after a
// transfer went wrong nothing is read as a request before the line has been
// quiet for the stall period.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "serial_fixture.h"

namespace {

using namespace cardtest;

class CardConsoleChecks : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = temp_dir();
        image_ = formatted_image(dir_);
        console_ = std::make_unique<Console>(image_, kStallMs);  // a stalled sender is dropped after 400 ms
        ASSERT_TRUE(link_.open(console_->device(), 115200)) << link_.error();
    }
    // Sends bytes and returns the next reply byte (-1 after 2 s).
    int say(const Bytes& bytes) {
        link_.send_bytes(bytes.data(), bytes.size());
        for (int i = 0; i < 400; ++i) {
            std::uint8_t b;
            if (link_.take_byte(b)) return b;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return -1;
    }
    // Lets a refused transfer's quiet period pass.
    static void quiet() { std::this_thread::sleep_for(std::chrono::milliseconds(kStallMs + 300)); }
    static constexpr int kStallMs = 400;
    static Bytes with_text(std::uint8_t request, const std::string& text) {
        Bytes b{request, static_cast<std::uint8_t>(text.size())};
        b.insert(b.end(), text.begin(), text.end());
        return b;
    }
    static Bytes name(const std::string& n) {
        Bytes b{static_cast<std::uint8_t>(n.size())};
        b.insert(b.end(), n.begin(), n.end());
        return b;
    }
    // Starts a transfer into the root and announces one file.
    void announce(const std::string& file, std::uint32_t size) {
        ASSERT_EQ(say(with_text(0xD0, "yx:\\")), 0xD1);
        ASSERT_EQ(say(name(file)), 0xD7);
        ASSERT_EQ(say({static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
                       static_cast<std::uint8_t>(size >> 16), static_cast<std::uint8_t>(size >> 24)}),
                  0xD2);
    }
    std::vector<std::string> names_on_card() {
        link_.close();
        console_->stop();
        return card_names(image_, "yx:\\");
    }
    std::string dir_, image_;
    std::unique_ptr<Console> console_;
    yx::serial::CSerialLink link_;
};

TEST_F(CardConsoleChecks, PathsAndNamesRefused) {
    struct Case {
        Bytes request;
        int reply;
    } cases[] = {
        {with_text(0xA0, "yx:\\" + std::string(210, 'a')), 0xFE},  // too long
        {with_text(0xA0, "yx:\\toolongname"), 0xFE},
        {with_text(0xA0, "yx:\\a*b"), 0xFE},
        {with_text(0xA0, "c:\\game"), 0xFE},
        {with_text(0xA0, "yx:\\"), 0xFE},  // the root
        {with_text(0xB0, "yx:\\"), 0xFE},
        {with_text(0xB0, "yx:\\none"), 0xFE},
        {with_text(0xA0, "yx:\\ok"), 0xA1},
    };
    for (const Case& c : cases) EXPECT_EQ(say(c.request), c.reply);
    EXPECT_EQ(say(with_text(0xD0, "yx:\\bad name\\")), 0xFE);
    quiet();
    ASSERT_EQ(say(with_text(0xD0, "yx:\\")), 0xD1);
    EXPECT_EQ(say(name("toolongname.txt")), 0xFE);
    quiet();
    ASSERT_EQ(say(with_text(0xD0, "yx:\\")), 0xD1);
    EXPECT_EQ(say(name("a.b.c")), 0xFE);
    EXPECT_EQ(names_on_card(), std::vector<std::string>{"OK"});
}

// While more of the file is due the console asks for the block's bytes
// together with its length (0xD2 0xD3), so a length it cannot take is
// answered after that 0xD3: the PC, which sent no bytes yet, stops at the
// 0xFE that follows.
TEST_F(CardConsoleChecks, BlockLongerThanAnnounced) {
    announce("a.bin", 10);
    ASSERT_EQ(say({20, 0}), 0xD3);
    EXPECT_EQ(say({}), 0xFE);
    quiet();
    announce("b.bin", 40000);
    ASSERT_EQ(say({0x01, 0x90}), 0xD3);  // 36865 bytes: more than a block
    EXPECT_EQ(say({}), 0xFE);
    EXPECT_TRUE(names_on_card().empty());
}

TEST_F(CardConsoleChecks, FileShorterThanAnnounced) {
    announce("a.bin", 100);
    ASSERT_EQ(say({50, 0}), 0xD3);
    ASSERT_EQ(say(Bytes(50, 7)), 0xD2);
    ASSERT_EQ(say({0, 0}), 0xD3);  // asked for with the length: 50 bytes are still due
    EXPECT_EQ(say({}), 0xFE);
    EXPECT_TRUE(names_on_card().empty());
}

// The last block's length is asked for alone: once the announced bytes
// are in, only the closing length may come.
TEST_F(CardConsoleChecks, LastLengthIsAskedForAlone) {
    announce("a.bin", 40000);
    ASSERT_EQ(say({0x00, 0x80}), 0xD3);
    ASSERT_EQ(say(Bytes(32768, 1)), 0xD2);
    ASSERT_EQ(say({0x40, 0x1C}), 0xD3);  // 7232 bytes
    ASSERT_EQ(say(Bytes(7232, 2)), 0xD2);
    EXPECT_EQ(say({0, 0}), 0xD4);
    EXPECT_EQ(names_on_card(), std::vector<std::string>{"A.BIN"});
}

// Nothing may follow the closing length: a byte that comes with it (here a
// "format") means the two ends disagree about where the file ended, so the
// file, already closed, is removed again and the byte is never run.
TEST_F(CardConsoleChecks, ByteAfterTheClosingLengthRefusesTheFile) {
    announce("a.bin", 50);
    ASSERT_EQ(say({50, 0}), 0xD3);
    ASSERT_EQ(say(Bytes(50, 7)), 0xD2);
    EXPECT_EQ(say({0, 0, 0x80}), 0xFE);
    quiet();
    announce("a.bin", 50);  // the name is free again
    ASSERT_EQ(say({50, 0}), 0xD3);
    ASSERT_EQ(say(Bytes(50, 7)), 0xD2);
    EXPECT_EQ(say({0, 0}), 0xD4);
    EXPECT_EQ(names_on_card(), std::vector<std::string>{"A.BIN"});
}

TEST_F(CardConsoleChecks, StalledSenderIsDroppedAndTheNextRequestServed) {
    announce("a.bin", 100);
    ASSERT_EQ(say({100, 0}), 0xD3);
    link_.send_bytes(Bytes(40, 0x80).data(), 40);  // format bytes as data: must not format
    std::this_thread::sleep_for(std::chrono::milliseconds(600));  // stalled after 400 ms: told 0xFE
    link_.send_bytes(Bytes(60, 0x80).data(), 60);  // the late rest, inside the quiet period: dropped
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    std::uint8_t told = 0;
    EXPECT_TRUE(link_.take_byte(told));
    EXPECT_EQ(told, 0xFE);
    EXPECT_EQ(say(with_text(0xA0, "yx:\\next")), 0xA1);
    EXPECT_EQ(names_on_card(), std::vector<std::string>{"NEXT"});
}

TEST_F(CardConsoleChecks, ExistingFileRefused) {
    announce("a.bin", 1);
    ASSERT_EQ(say({1, 0}), 0xD3);
    ASSERT_EQ(say({42}), 0xD2);
    ASSERT_EQ(say({0, 0}), 0xD4);
    link_.send_byte(0xD6);
    ASSERT_EQ(say(with_text(0xD0, "yx:\\")), 0xD1);
    EXPECT_EQ(say(name("a.bin")), 0xFD);
    EXPECT_EQ(names_on_card(), std::vector<std::string>{"A.BIN"});
}

}  // namespace
