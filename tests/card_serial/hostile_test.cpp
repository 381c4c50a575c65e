// A hostile console: a scripted peer on a pseudo-terminal that stays
// silent, answers the wrong bytes, floods the line or stops in the middle
// of a directory entry. Every request must end with its message; the
// limits are shortened by the time scale so the waits stay short.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "card/card_tree.h"
#include "serial/card_protocol.h"
#include "serial_fixture.h"

namespace {

using namespace cardtest;
using namespace yx::serial;

enum class Op { Format, List, Create, Remove, Transfer };

class SerialHostile : public ::testing::Test {
protected:
    void SetUp() override {
        set_time_scale(0.02);  // 5 s -> 100 ms, 30 s -> 600 ms
        dir_ = temp_dir();
        file_ = dir_ + "/a.yxg";
        write_file(file_, pattern(40000, 9));
    }
    void TearDown() override { set_time_scale(1.0); }

    Outcome run(ScriptedPeer& peer, Op op, std::vector<std::string>* entries = nullptr) {
        CSerialLink link;
        EXPECT_TRUE(link.open(peer.device(), 115200)) << link.error();
        files_ = {{file_}};
        switch (op) {
            case Op::Format: return format_card(link);
            case Op::List:
                return list_dirs(link, [&](const std::string& p) {
                    if (entries) entries->push_back(p);
                });
            case Op::Create: return create_dir(link, "yx:\\game");
            case Op::Remove: return remove_dir(link, "yx:\\game");
            case Op::Transfer: return transfer_files(link, "yx:\\", files_);
        }
        return {};
    }

    static std::vector<std::string> texts(const Outcome& o) {
        std::vector<std::string> t;
        for (const auto& m : o.messages) t.push_back(m.text);
        return t;
    }

    std::string dir_, file_;
    std::vector<TransferFile> files_;
};

void silent(ScriptedPeer& p) {
    while (!p.stopping()) p.read(1, 50);
}

TEST_F(SerialHostile, SilenceEndsEveryRequestWithNoReply) {
    for (Op op : {Op::Format, Op::List, Op::Create, Op::Remove, Op::Transfer}) {
        SCOPED_TRACE(static_cast<int>(op));
        ScriptedPeer peer(silent);
        const Outcome o = run(peer, op);
        EXPECT_EQ(o.status, Status::NoReply);
        EXPECT_EQ(texts(o), std::vector<std::string>{"YX40로부터 응답이 없습니다"});
        EXPECT_EQ(o.messages[0].caption, "오류");
    }
}

// The peer answers the request's first byte with one reply byte.
ScriptedPeer::Script answer(std::uint8_t reply) {
    return [reply](ScriptedPeer& p) {
        if (p.read(1).empty()) return;
        p.write({reply});
        silent(p);
    };
}

TEST_F(SerialHostile, WrongReplyBytes) {
    struct Case {
        Op op;
        std::uint8_t reply;
        std::vector<std::string> messages;
        const char* caption;
    };
    const Case cases[] = {
        {Op::Format, 0x33, {"포맷 도중 오류가 발생했습니다"}, "오류"},
        {Op::Format, 0xA1, {"포맷 도중 오류가 발생했습니다"}, "오류"},
        {Op::List, 0x55, {"오류가 발생했습니다", "모두 끝났습니다"}, "오류"},
        {Op::Create, 0x00, {"알 수 없는 오류가 발생했습니다"}, "확인"},
        {Op::Create, 0xB1, {"알 수 없는 오류가 발생했습니다"}, "확인"},
        {Op::Remove, 0xA1, {"알 수 없는 오류가 발생했습니다"}, "확인"},
        {Op::Transfer, 0x42, {"알 수 없는 오류가 발생했습니다"}, "오류"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.op)) + " " + std::to_string(c.reply));
        ScriptedPeer peer(answer(c.reply));
        const Outcome o = run(peer, c.op);
        EXPECT_EQ(o.status, Status::Failed);
        EXPECT_EQ(texts(o), c.messages);
        EXPECT_EQ(o.messages[0].caption, c.caption);
    }
}

TEST_F(SerialHostile, FormatFinishedLongAfterItStarted) {
    ScriptedPeer peer([](ScriptedPeer& p) {
        if (p.read(1).empty()) return;
        p.write({0x81});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // past the 100 ms first-reply limit
        p.write({0x82});
        silent(p);
    });
    const Outcome o = run(peer, Op::Format);
    EXPECT_TRUE(o.ok());
    EXPECT_EQ(texts(o), std::vector<std::string>{"포맷을 완료 했습니다"});
}

TEST_F(SerialHostile, FormatStartedThenSilent) {
    set_time_scale(0.002);  // the final byte's 3 minutes become 360 ms
    ScriptedPeer peer(answer(0x81));
    const Outcome o = run(peer, Op::Format);
    EXPECT_EQ(o.status, Status::NoReply);
}

TEST_F(SerialHostile, DirectoryEntryOfLength255ThenNothing) {
    ScriptedPeer peer([](ScriptedPeer& p) {
        if (p.read(1).empty()) return;
        p.write({0x91, 4, 'y', 'x', ':', '\\', 0x91, 255, 'y', 'x'});
        silent(p);
    });
    std::vector<std::string> entries;
    const Outcome o = run(peer, Op::List, &entries);
    EXPECT_EQ(o.status, Status::NoReply);
    EXPECT_EQ(texts(o), (std::vector<std::string>{"YX40로부터 응답이 없습니다", "모두 끝났습니다"}));
    EXPECT_EQ(entries, std::vector<std::string>{"yx:\\"});  // the cut entry is not handed on
}

TEST_F(SerialHostile, ListInAnyOrderFeedsOnlyRootedPathsToTheTree) {
    ScriptedPeer peer([](ScriptedPeer& p) {
        if (p.read(1).empty()) return;
        Bytes reply;
        for (std::string path : {"yx:\\", "yx:\\x\\y\\", "yx:\\x\\", "yx:\\x\\z\\"}) {
            reply.push_back(0x91);
            reply.push_back(static_cast<std::uint8_t>(path.size()));
            reply.insert(reply.end(), path.begin(), path.end());
        }
        reply.push_back(0x92);
        p.write(reply);
        silent(p);
    });
    yx::card::CardTree tree;
    std::vector<std::string> entries;
    const Outcome o = run(peer, Op::List, &entries);
    ASSERT_TRUE(o.ok());
    for (const auto& e : entries) tree.insert(e);
    ASSERT_EQ(tree.nodes().size(), 3u);  // yx:\x\y\ came before its parent
    EXPECT_EQ(tree.nodes()[1].label, "x");
    EXPECT_EQ(tree.nodes()[2].label, "z");
    EXPECT_EQ(tree.nodes()[2].parent, 1);
}

TEST_F(SerialHostile, GarbageFloodLongerThanTheRing) {
    ScriptedPeer peer([](ScriptedPeer& p) {
        if (p.read(1).empty()) return;
        p.write(Bytes(3000, 0x91));  // entries of 0x91 bytes of 0x91, one after another
        silent(p);
    });
    std::vector<std::string> entries;
    const Outcome o = run(peer, Op::List, &entries);
    // 3000 bytes are 20 whole entries (147 bytes each) and a cut one.
    EXPECT_EQ(o.status, Status::NoReply);
    EXPECT_EQ(entries.size(), 3000u / 147u);
    for (const auto& e : entries) EXPECT_EQ(e, std::string(0x91, '\x91'));
}

TEST_F(SerialHostile, BytesBeforeARequestAreDropped) {
    ScriptedPeer peer([](ScriptedPeer& p) {
        p.write(Bytes(1000, 0xFD));  // stale replies nobody asked for
        while (!p.stopping()) {
            const Bytes b = p.read(1, 50);
            if (!b.empty() && b[0] == 0xA0) {
                p.read(1 + 8);
                p.write({0xA1});
            }
        }
    });
    CSerialLink link;
    ASSERT_TRUE(link.open(peer.device(), 115200));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const Outcome o = create_dir(link, "yx:\\game");
    EXPECT_TRUE(o.ok()) << o.messages[0].text;
}

TEST_F(SerialHostile, ConsoleStopsInTheMiddleOfAFile) {
    // Ready, size asked, one length asked, block asked, then nothing.
    ScriptedPeer peer([](ScriptedPeer& p) {
        if (p.read(1 + 1 + 4).size() < 6) return;
        p.write({0xD1});
        p.read(1 + 5);
        p.write({0xD7});
        p.read(4);
        p.write({0xD2});
        p.read(2);
        p.write({0xD3});
        silent(p);
    });
    const Outcome o = run(peer, Op::Transfer);
    EXPECT_EQ(o.status, Status::Failed);
    EXPECT_EQ(texts(o), std::vector<std::string>{file_ + "\n파일을 전송하는 도중 오류가 발생했습니다"});
    EXPECT_EQ(files_[0].state, ItemState::Error);
}

TEST_F(SerialHostile, WrongReplyInsteadOfTheSizeRequest) {
    ScriptedPeer peer([](ScriptedPeer& p) {
        if (p.read(6).size() < 6) return;
        p.write({0xD1});
        p.read(6);
        p.write({0xD2});  // a length request where the size request belongs
        silent(p);
    });
    const Outcome o = run(peer, Op::Transfer);
    EXPECT_EQ(files_[0].state, ItemState::Error);
    // Nothing more was sent after the name: a failed file is not announced.
    peer.finish();
    EXPECT_EQ(peer.received.size(), 12u);
}

TEST_F(SerialHostile, CancelEndsATransfer) {
    ScriptedPeer peer(answer(0xD1));
    CSerialLink link;
    ASSERT_TRUE(link.open(peer.device(), 115200));
    std::vector<TransferFile> files{{file_}};
    TransferObserver obs;
    int polls = 0, inside = 0;
    // Cancelled in the middle of the file, however late the peer's 0xD1
    // comes (but not later than some seconds).
    obs.cancelled = [&] { return ++polls > 2000 || (files[0].state == ItemState::Transferring && ++inside > 3); };
    set_time_scale(100);  // without the cancel this would wait 50 minutes
    const Outcome o = transfer_files(link, "yx:\\", files, obs);
    set_time_scale(0.02);
    EXPECT_EQ(files[0].state, ItemState::Error);
    EXPECT_FALSE(o.ok());
}

}  // namespace
