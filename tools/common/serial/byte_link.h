// What the card protocol needs from a line: send bytes, take received
// bytes one at a time, drop what is waiting, and a clock to measure its
// waits by. The serial link implements it over a tty; tests and the fuzz
// target implement it over memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace yx::serial {

class ByteLink {
public:
    virtual ~ByteLink() = default;
    // False when the byte could not be written (the caller's next wait
    // then runs into its limit).
    virtual bool send_byte(std::uint8_t byte) = 0;
    virtual bool send_bytes(const std::uint8_t* bytes, std::size_t count) = 0;
    // False when nothing has been received.
    virtual bool take_byte(std::uint8_t& byte) = 0;
    // Drops every received byte not yet taken.
    virtual void clear_ring() = 0;
    // Milliseconds on a monotonic clock, and a pause on it.
    virtual std::int64_t now_ms() = 0;
    virtual void pause_ms(int ms) = 0;
    // One polling step of a wait: at most `ms`, ending early when a link
    // can tell that bytes have arrived.
    virtual void wait_for_data(int ms) { pause_ms(ms); }
    // True once the other end has gone (hang-up, device removed) and
    // every byte received before has been taken: no reply can come.
    virtual bool closed() { return false; }
};

}  // namespace yx::serial
