// The receive ring and the reader thread: a full ring keeps its unread
// bytes, the reader leaves the rest in the driver, and nothing is lost or
// reordered once the user-interface side takes bytes again.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "serial/receive_ring.h"
#include "serial_fixture.h"

namespace {

using namespace cardtest;
using yx::serial::ReceiveRing;

TEST(SerialRing, FullRingRefusesInsteadOfOverwriting) {
    ReceiveRing ring;
    for (unsigned i = 0; i < ReceiveRing::kCapacity; ++i) ASSERT_TRUE(ring.push(static_cast<std::uint8_t>(i)));
    EXPECT_EQ(ring.room(), 0u);
    EXPECT_FALSE(ring.push(0xEE));
    std::uint8_t b = 0;
    for (unsigned i = 0; i < ReceiveRing::kCapacity; ++i) {
        ASSERT_TRUE(ring.take(b));
        EXPECT_EQ(b, static_cast<std::uint8_t>(i));
    }
    EXPECT_FALSE(ring.take(b));
}

TEST(SerialRing, IndexesWrapAndClearDropsUnread) {
    ReceiveRing ring;
    std::uint8_t b = 0;
    for (unsigned i = 0; i < 1000; ++i) {
        ASSERT_TRUE(ring.push(static_cast<std::uint8_t>(i)));
        ASSERT_TRUE(ring.take(b));
        ASSERT_EQ(b, static_cast<std::uint8_t>(i));
    }
    ring.push(1);
    ring.push(2);
    ring.clear();
    EXPECT_FALSE(ring.take(b));
    EXPECT_EQ(ring.room(), ReceiveRing::kCapacity);
}

TEST(SerialRing, ReaderStopsAtAFullRingAndLosesNothing) {
    constexpr std::size_t kFlood = 3000;
    // The peer floods only once the link is open and has sent a byte: the
    // open sets the line raw and flushes its input, which would swallow
    // bytes sent earlier.
    ScriptedPeer peer([](ScriptedPeer& p) {
        if (p.read(1, 20000).empty()) return;
        Bytes flood(kFlood);
        for (std::size_t i = 0; i < kFlood; ++i) flood[i] = static_cast<std::uint8_t>(i * 7);
        p.write(flood);
        while (!p.stopping()) p.read(1, 50);
    });
    yx::serial::CSerialLink link;
    ASSERT_TRUE(link.open(peer.device(), 115200)) << link.error();
    ASSERT_TRUE(link.send_byte(0x00));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (link.unread() < ReceiveRing::kCapacity) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the ring never filled";
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(link.unread(), ReceiveRing::kCapacity);
    std::size_t got = 0;
    while (got < kFlood) {
        std::uint8_t b;
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "stopped at byte " << got;
        if (!link.take_byte(b)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        ASSERT_EQ(b, static_cast<std::uint8_t>(got * 7)) << "at byte " << got;
        ++got;
    }
    EXPECT_TRUE(link.reader_running());
    link.close();
    EXPECT_FALSE(link.reader_running());
}

TEST(SerialLink, OpenFailsOnMissingDeviceAndBadSpeed) {
    yx::serial::CSerialLink link;
    EXPECT_FALSE(link.open("/nonexistent/tty", 115200));
    EXPECT_FALSE(link.opened());
    ScriptedPeer peer([](ScriptedPeer&) {});
    EXPECT_FALSE(link.open(peer.device(), 12345));
    EXPECT_FALSE(link.opened());
    EXPECT_FALSE(link.open("/dev/null", 115200));  // not a terminal
}

}  // namespace
