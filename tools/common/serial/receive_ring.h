// The serial link's receive ring: 256 bytes between the reader thread,
// which alone advances the write index, and the user-interface thread,
// which alone advances the read index. With one writer per index no lock
// is needed. The ring is empty when the indexes are equal, so it holds at
// most 255 bytes; a full ring refuses bytes instead of overwriting unread
// ones, and the reader leaves them in the driver until there is room.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace yx::serial {

class ReceiveRing {
public:
    static constexpr std::size_t kSize = 256;
    static constexpr std::size_t kCapacity = kSize - 1;

    // Reader side: bytes that may be appended now.
    std::size_t room() const {
        const std::uint8_t w = write_.load(std::memory_order_relaxed);
        const std::uint8_t r = read_.load(std::memory_order_acquire);
        return kCapacity - static_cast<std::uint8_t>(w - r);
    }

    // Reader side: false when the ring is full (nothing is overwritten).
    bool push(std::uint8_t byte) {
        const std::uint8_t w = write_.load(std::memory_order_relaxed);
        if (static_cast<std::uint8_t>(w + 1) == read_.load(std::memory_order_acquire)) return false;
        bytes_[w] = byte;
        write_.store(static_cast<std::uint8_t>(w + 1), std::memory_order_release);
        return true;
    }

    // User-interface side: false when empty.
    bool take(std::uint8_t& byte) {
        const std::uint8_t r = read_.load(std::memory_order_relaxed);
        if (r == write_.load(std::memory_order_acquire)) return false;
        byte = bytes_[r];
        read_.store(static_cast<std::uint8_t>(r + 1), std::memory_order_release);
        return true;
    }

    // User-interface side: drops every unread byte. Only the read index
    // moves, so the reader thread's index keeps its single writer.
    void clear() { read_.store(write_.load(std::memory_order_acquire), std::memory_order_release); }

    std::size_t unread() const {
        return static_cast<std::uint8_t>(write_.load(std::memory_order_acquire) -
                                         read_.load(std::memory_order_acquire));
    }

private:
    std::array<std::uint8_t, kSize> bytes_{};
    std::atomic<std::uint8_t> write_{0};
    std::atomic<std::uint8_t> read_{0};
};

}  // namespace yx::serial
