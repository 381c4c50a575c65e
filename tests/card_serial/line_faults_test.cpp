// The card protocol on a line that goes wrong: bytes inserted, dropped or
// flipped on the way to yxconsole, a console stopped by a signal in the
// middle of a file, a PC that hangs up mid-block and a console that goes
// away while the PC waits. Whatever happens, the console never runs file
// data as requests, the card keeps every file whole or not at all, and the
// next exchange works.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <chrono>
#include <csignal>
#include <random>
#include <thread>

#include "card/card_check.h"
#include "serial/card_protocol.h"
#include "serial_fixture.h"

extern char** environ;

namespace {

using namespace cardtest;
using namespace yx::serial;
using Fault = FaultyLink::Fault;

constexpr int kStallMs = 60;  // the console's stall period in these tests: its waits for a
                               // byte that a fault took away, and the quiet it drains for

void sleep_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string text_of(const std::string& path) {
    const Bytes b = read_file(path);
    return std::string(b.begin(), b.end());
}

// Bytes at which a and b differ (a size difference counts as many).
std::size_t differences(const Bytes& a, const Bytes& b) {
    if (a.size() != b.size()) return std::max(a.size(), b.size());
    std::size_t d = 0;
    for (std::size_t i = 0; i < a.size(); ++i) d += a[i] != b[i];
    return d;
}

class LineFaults : public ::testing::Test {
protected:
    void SetUp() override {
        set_time_scale(0.02);  // the PC's 5 s become 100 ms, its 30 s 600 ms
        dir_ = temp_dir();
        image_ = formatted_image(dir_);
        log_ = dir_ + "/console.log";
        console_ = std::make_unique<Console>(image_, kStallMs, std::vector<std::string>{"--verbose"}, log_);
        ASSERT_TRUE(link_.open(console_->device(), 115200)) << link_.error();
    }
    void TearDown() override { set_time_scale(1.0); }

    // A PC file of `size` bytes named NAME.
    std::string pc_file(const std::string& name, const Bytes& bytes) {
        const std::string path = dir_ + "/" + name;
        write_file(path, bytes);
        return path;
    }
    Outcome put(ByteLink& link, const std::string& pc_path) {
        std::vector<TransferFile> files{{pc_path}};
        return transfer_files(link, "yx:\\", files);
    }
    // Stops the console; its log then holds every request it ran.
    std::string finish() {
        link_.close();
        console_->stop();
        return text_of(log_);
    }
    static bool ran_request(const std::string& log, const char* what) {
        return log.find(std::string("yxconsole: ") + what) != std::string::npos;
    }
    // How often the console went back to waiting for a request (its log
    // says so after every request or stray byte it dealt with).
    std::size_t listening() const {
        const std::string log = text_of(log_);
        std::size_t n = 0;
        for (std::size_t at = log.find("yxconsole: listening\n"); at != std::string::npos;
             at = log.find("yxconsole: listening\n", at + 1))
            ++n;
        return n;
    }
    // After an exchange that failed: waits until the console, having
    // dropped what the line carried, listens again.
    void wait_listening(std::size_t before) const {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (listening() <= before && std::chrono::steady_clock::now() < limit) sleep_ms(2);
        ASSERT_GT(listening(), before) << "the console never listened again";
    }

    std::string dir_, image_, log_;
    std::unique_ptr<Console> console_;
    CSerialLink link_;
};

// The wire of one put of a 70000-byte file named big.bin into yx:\ :
// D0 04 "yx:\" | 07 "big.bin" | size | 00 80 block1 | 00 80 block2 | 70 11 block3 | 00 00 | D6.
constexpr std::size_t kNameAt = 6, kSizeAt = 14, kBlock1At = 20, kBlock2LengthAt = 20 + 32768;

TEST_F(LineFaults, OneSpoiledByteOfABigPutIsNeverRunAsARequest) {
    const Bytes keep = pattern(5000, 1);
    ASSERT_TRUE(put(link_, pc_file("keep.bin", keep)).ok());
    const Bytes big = pattern(70000, 2);
    const std::string big_path = pc_file("big.bin", big);
    struct Case {
        Fault fault;
        std::size_t at;
        std::uint8_t value;
    };
    // A byte inserted into block 1 leaves the next block length's high
    // byte 0x80 ("format") behind; the others shift or spoil the headers.
    const Case cases[] = {
        {Fault::Insert, kBlock1At + 100, 0x11}, {Fault::Insert, kBlock1At + 32767, 0x80},
        {Fault::Drop, kBlock1At + 5, 0},        {Fault::Drop, kBlock2LengthAt + 1, 0},
        {Fault::Insert, kSizeAt, 0xA0},         {Fault::Drop, kNameAt, 0},
        {Fault::Flip, kBlock2LengthAt + 1, 0x01}, {Fault::Insert, kBlock2LengthAt, 0xB0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.fault)) + " at " + std::to_string(c.at));
        FaultyLink faulty(link_);
        faulty.arm(c.fault, c.at, c.value);
        const std::size_t before = listening();
        EXPECT_FALSE(put(faulty, big_path).ok());
        wait_listening(before);
    }
    ASSERT_TRUE(put(link_, big_path).ok());  // the console took every fault and serves again
    const std::string log = finish();
    for (const char* request : {"format", "create ", "remove "}) EXPECT_FALSE(ran_request(log, request)) << request;
    Bytes back;
    ASSERT_TRUE(card_file(image_, "yx:\\keep.bin", back));
    EXPECT_EQ(back, keep);
    ASSERT_TRUE(card_file(image_, "yx:\\big.bin", back));
    EXPECT_EQ(back, big);
}

// Many puts through a line that spoils one byte of most of them, at a
// random place of the whole exchange.
TEST_F(LineFaults, NoiseRelay) {
    const Bytes keep = pattern(3000, 7);
    ASSERT_TRUE(put(link_, pc_file("keep.bin", keep)).ok());

    // A fixed seed; YX_NOISE_SEED tries another when hunting a fault.
    const char* seed = std::getenv("YX_NOISE_SEED");
    std::mt19937 rng(seed ? static_cast<unsigned>(std::strtoul(seed, nullptr, 10)) : 20261220u);
    constexpr int kPuts = 240;
    struct Put {
        std::string name;
        Bytes bytes;
        Fault fault;
        std::string what;  // the fault, for a failure message
    };
    std::vector<Put> puts;
    int stored = 0;
    for (int i = 0; i < kPuts; ++i) {
        // Mostly small files; some of one and several blocks.
        const std::size_t size = i % 8 == 0 ? rng() % 70000 : rng() % 3000;
        char name[24];  // room for any int the format can print
        std::snprintf(name, sizeof name, "n%03d.bin", i);
        puts.push_back({name, pattern(size, 100 + i), Fault::None, {}});
        Put& p = puts.back();
        const std::string pc = pc_file(p.name, p.bytes);
        const std::size_t blocks = (size + 32767) / 32768;
        const std::size_t wire = 6 + 9 + 4 + 2 * blocks + size + 2 + 1;
        const int kind = static_cast<int>(rng() % 4);
        p.fault = kind == 0 ? Fault::None : kind == 1 ? Fault::Insert : kind == 2 ? Fault::Drop : Fault::Flip;
        static const std::uint8_t kRequests[] = {0x80, 0x90, 0xA0, 0xB0, 0xD0, 0xD5, 0xD6};
        const std::uint8_t value =
            rng() % 2 ? kRequests[rng() % sizeof kRequests] : static_cast<std::uint8_t>(1 + rng() % 255);
        const std::size_t at = rng() % wire;
        p.what = "fault " + std::to_string(static_cast<int>(p.fault)) + " at " + std::to_string(at) + " of " +
                 std::to_string(wire) + " value " + std::to_string(value);
        FaultyLink faulty(link_);
        faulty.arm(p.fault, at, value);
        const std::size_t before = listening();
        const Outcome o = put(faulty, pc);
        p.what += o.ok() ? " stored" : " failed";
        stored += o.ok();
        if (!o.ok()) wait_listening(before);
    }
    const Bytes last = pattern(40000, 9);
    ASSERT_TRUE(put(link_, pc_file("last.bin", last)).ok());

    const std::string log = finish();
    for (const char* request : {"format", "create ", "remove "}) EXPECT_FALSE(ran_request(log, request)) << request;
    EXPECT_GT(stored, kPuts / 5);  // the clean puts at least
    // Every file on the card is one that was sent, whole; a flipped data
    // byte cannot be told on this protocol and may stand in one of them.
    std::size_t files = 0;
    for (const std::string& name : card_names(image_, "yx:\\")) {
        SCOPED_TRACE(name);
        Bytes back;
        ASSERT_TRUE(card_file(image_, "yx:\\" + name, back));
        ++files;
        if (name == "KEEP.BIN") {
            EXPECT_EQ(back, keep);
            continue;
        }
        if (name == "LAST.BIN") {
            EXPECT_EQ(back, last);
            continue;
        }
        bool whole = false;
        std::string sent = "not a name that was sent";
        for (const Put& p : puts) {
            if (differences(back, p.bytes) <= (p.fault == Fault::Flip ? 1u : 0u)) whole = true;
            if (lower(p.name) == lower(name)) sent = p.what + ", " + std::to_string(p.bytes.size()) + " bytes sent";
        }
        EXPECT_TRUE(whole) << back.size() << " bytes on the card; " << sent;
    }
    EXPECT_GE(files, 2u + static_cast<std::size_t>(stored));
}

// Requests spoilt on the way, each of which could once erase or remove
// what it did not name: a tree request flipped into a format, an rmdir
// whose length byte was cut (naming a parent of its target), a stray 0x80
// before a mkdir, and a burst of request bytes (of a seed of its own) in
// the middle of file data. Each fails, the console listens again, and
// every file and directory outside the request's target is as it was.
TEST_F(LineFaults, SpoiltRequestsLeaveEverythingElseAsItWas) {
    for (const char* d : {"yx:\\game", "yx:\\game\\sub", "yx:\\game\\sub\\deep"})
        ASSERT_TRUE(create_dir(link_, d).ok()) << d;
    ASSERT_TRUE(put(link_, pc_file("keep.bin", pattern(3000, 1))).ok());
    std::vector<TransferFile> deep{{pc_file("d.bin", pattern(5000, 2))}};
    ASSERT_TRUE(transfer_files(link_, "yx:\\game\\sub\\deep\\", deep).ok());
    // The image is the console's while it runs: each look at the card
    // stops it and starts another, with a log of its own.
    int consoles = 0;
    auto look = [&] {
        link_.close();
        console_->stop();
        const std::string log = text_of(log_);
        const auto snapshot = card_snapshot(image_);
        log_ = dir_ + "/console" + std::to_string(++consoles) + ".log";
        console_ = std::make_unique<Console>(image_, kStallMs, std::vector<std::string>{"--verbose"}, log_);
        EXPECT_TRUE(link_.open(console_->device(), 115200)) << link_.error();
        return std::make_pair(snapshot, log);
    };
    const auto before = look().first;
    ASSERT_EQ(before.size(), 6u);  // four directories, two files

    std::mt19937 rng(2803u);
    Bytes burst = {0x80, 0xB0, 8, 'y', 'x', ':', '\\', 'g', 'a', 'm', 'e', 0xA0, 5, 'y', 'x', ':', '\\', 'z', 0x90};
    while (burst.size() < 48) burst.push_back(static_cast<std::uint8_t>(rng()));
    const std::string big = pc_file("new.bin", pattern(40000, 3));
    const std::string deep_path = "yx:\\game\\sub\\deep";  // 17 bytes
    struct Case {
        const char* what;
        std::function<Outcome(ByteLink&)> request;
        Fault fault;
        std::size_t at;
        std::uint8_t value;
        const char* target;  // what the request itself may change
    } cases[] = {
        {"tree turned into format", [](ByteLink& l) { return list_dirs(l, [](const std::string&) {}); },
         Fault::Flip, 0, 0x10, ""},
        {"rmdir length 12", [&](ByteLink& l) { return remove_dir(l, deep_path); }, Fault::Flip, 1, 17 ^ 12,
         "yx:\\game\\sub\\deep\\"},
        {"rmdir length 8", [&](ByteLink& l) { return remove_dir(l, deep_path); }, Fault::Flip, 1, 17 ^ 8,
         "yx:\\game\\sub\\deep\\"},
        {"stray 0x80 before mkdir", [](ByteLink& l) { return create_dir(l, "yx:\\new"); }, Fault::Insert, 0, 0x80,
         "yx:\\new\\"},
        {"request burst in file data", [&](ByteLink& l) { return put(l, big); }, Fault::Burst, 20 + 5000, 0,
         "yx:\\NEW.BIN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FaultyLink faulty(link_);
        if (c.fault == Fault::Burst) faulty.arm_burst(c.at, burst);
        else faulty.arm(c.fault, c.at, c.value);
        const std::size_t was = listening();
        EXPECT_FALSE(c.request(faulty).ok());
        wait_listening(was);
        auto [now, log] = look();
        now.erase(c.target);
        EXPECT_EQ(now, before);
        for (const char* request : {"format\n", "remove ", "create "}) EXPECT_FALSE(ran_request(log, request)) << request;
    }
    // The console takes a clean request at once.
    EXPECT_TRUE(create_dir(link_, "yx:\\new").ok());
}

// A console killed hard (SIGKILL, as a power cut) in the middle of a file
// leaves no trace of it: its entry goes out only once the file is whole.
// The file can then be sent again.
TEST(ConsoleKilled, MidFileLeavesNoFileAndARetryStoresIt) {
    const std::string dir = temp_dir();
    const std::string image = formatted_image(dir);
    write_file(dir + "/half.bin", pattern(100000, 3));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Console console(image);
        CSerialLink link;
        ASSERT_TRUE(link.open(console.device(), 115200)) << link.error();
        std::vector<TransferFile> files{{dir + "/half.bin"}};
        TransferObserver obs;
        int status = -1;
        obs.bytes = [&](std::uint64_t sent, std::uint64_t) {
            if (sent >= 20000 + 30000 * static_cast<std::uint64_t>(round) && status < 0) status = console.stop(SIGKILL);
        };
        EXPECT_FALSE(transfer_files(link, "yx:\\", files, obs).ok());
        ASSERT_TRUE(WIFSIGNALED(status));
    }
    EXPECT_TRUE(card_names(image, "yx:\\").empty());
    {
        // Nothing of the files is left behind either: no lost clusters.
        yx::card::CardVolume card;
        std::string error;
        ASSERT_TRUE(card.open(image, error)) << error;
        yx::card::CheckReport report;
        ASSERT_EQ(yx::card::check_volume(card, report), SM_OK);
        EXPECT_TRUE(report.clean()) << report.lines[0];
    }
    Console console(image);
    CSerialLink link;
    ASSERT_TRUE(link.open(console.device(), 115200)) << link.error();
    std::vector<TransferFile> files{{dir + "/half.bin"}};
    EXPECT_TRUE(transfer_files(link, "yx:\\", files).ok());
    link.close();
    console.stop();
    Bytes back;
    ASSERT_TRUE(card_file(image, "yx:\\half.bin", back));
    EXPECT_EQ(back, pattern(100000, 3));
}

// A console stopped by each stop signal in the middle of a file ends by
// that signal and leaves no trace of the file.
TEST(ConsoleSignals, StopDuringATransferLeavesNoPartialFile) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        const std::string dir = temp_dir();
        const std::string image = formatted_image(dir);
        Console console(image);
        {
            CSerialLink link;
            ASSERT_TRUE(link.open(console.device(), 115200)) << link.error();
            write_file(dir + "/half.bin", pattern(100000, 3));
            std::vector<TransferFile> files{{dir + "/half.bin"}};
            TransferObserver obs;
            int status = -1;
            obs.bytes = [&](std::uint64_t sent, std::uint64_t) {
                if (sent >= 40000 && status < 0) status = console.stop(sig);  // in block 2
            };
            const Outcome o = transfer_files(link, "yx:\\", files, obs);
            EXPECT_FALSE(o.ok());
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), sig);
        }
        EXPECT_TRUE(card_names(image, "yx:\\").empty());
    }
}

// The PC hangs up in the middle of a block: the console drops the file at
// once and serves the next PC without waiting for its stall period.
TEST(ConsoleHangUp, NextPcIsServedAtOnce) {
    const std::string dir = temp_dir();
    const std::string image = formatted_image(dir);
    Console console(image, 60000, {"--verbose"}, dir + "/log.txt");  // a stall would take a minute
    {
        CSerialLink first;
        ASSERT_TRUE(first.open(console.device(), 115200));
        const Bytes head{0xD0, 4, 'y', 'x', ':', '\\'};
        first.send_bytes(head.data(), head.size());
        sleep_ms(200);
        const Bytes file{7, 'c', 'u', 't', '.', 'b', 'i', 'n', 0x10, 0x27, 0, 0};  // 10000 bytes
        first.send_bytes(file.data(), file.size());
        sleep_ms(200);
        const Bytes part{0x10, 0x27, 1, 2, 3};
        first.send_bytes(part.data(), part.size());
        sleep_ms(200);
    }  // closed: the hang-up
    // A new program takes a moment to start; a pseudo-terminal closed and
    // opened again within microseconds shows the console no hang-up.
    sleep_ms(200);
    CSerialLink second;
    ASSERT_TRUE(second.open(console.device(), 115200));
    const Outcome o = create_dir(second, "yx:\\next");  // 5 s limit, far below the stall period
    EXPECT_TRUE(o.ok()) << o.messages[0].text;
    second.close();
    console.stop();
    EXPECT_EQ(card_names(image, "yx:\\"), std::vector<std::string>{"NEXT"});
}

// A console that goes away: the PC's wait ends with the line-closed
// message, in the middle of a file and for the next request.
TEST(ConsoleGone, PcSeesTheLineClose) {
    const std::string dir = temp_dir();
    const std::string image = formatted_image(dir);
    Console console(image);
    CSerialLink link;
    ASSERT_TRUE(link.open(console.device(), 115200));
    write_file(dir + "/a.bin", pattern(70000, 4));
    std::vector<TransferFile> files{{dir + "/a.bin"}};
    TransferObserver obs;
    obs.bytes = [&](std::uint64_t sent, std::uint64_t) {
        if (sent >= 40000) console.stop();
    };
    // Without the hang-up, each wait would end in "no response" at its limit.
    const Outcome o = transfer_files(link, "yx:\\", files, obs);
    const Outcome next = format_card(link);
    EXPECT_EQ(o.status, Status::Closed);
    ASSERT_EQ(o.messages.size(), 2u);
    EXPECT_EQ(o.messages[0].text, dir + "/a.bin\n파일을 전송하는 도중 오류가 발생했습니다");
    EXPECT_EQ(o.messages[1].text, "YX40와의 시리얼 연결이 끊어졌습니다");
    EXPECT_EQ(o.reason, "the line closed");
    EXPECT_EQ(files[0].state, ItemState::Error);
    EXPECT_EQ(next.status, Status::Closed);
    EXPECT_EQ(next.messages[0].text, "YX40와의 시리얼 연결이 끊어졌습니다");
    EXPECT_TRUE(card_names(image, "yx:\\").empty());
}

// A serial device that goes away for good (an adapter pulled; here the far
// end of a pseudo-terminal closed) ends yxconsole --device with a message.
TEST(ConsoleLine, DeviceThatGoesAwayEndsTheConsole) {
    const std::string dir = temp_dir();
    const std::string image = formatted_image(dir);
    auto peer = std::make_unique<ScriptedPeer>([](ScriptedPeer& p) {
        while (!p.stopping()) p.read(1, 50);
    });
    const std::string device = peer->device(), err = dir + "/err.txt";
    const std::string exe = binary_dir() + "/bin/yxconsole";
    const char* argv[] = {exe.c_str(), "--image", image.c_str(), "--device", device.c_str(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &fa, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    sleep_ms(300);  // serving
    peer.reset();
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(text_of(err), "yxconsole: " + device + ": the line is gone\n");
}

}  // namespace
