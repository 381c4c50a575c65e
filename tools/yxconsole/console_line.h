// The console's end of the serial line: a file descriptor read through a
// small buffer, every read with a time limit.
//
// Two things end a wait early besides bytes: the PC hanging up (the last
// opener of a pseudo-terminal went away, a USB adapter was pulled) and a
// stop request (a signal), which a second descriptor reports. After either,
// the request in progress is abandoned at once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace yxconsole {

class Line {
public:
    // `stop_fd`: readable once the program is to stop (-1: never).
    // `next_pc`: a hang-up only means that this PC went away and another
    // may open the line (a pseudo-terminal); otherwise it means the line
    // itself is gone (a device unplugged).
    Line(int fd, int stop_fd, bool next_pc) : fd_(fd), stop_fd_(stop_fd), next_pc_(next_pc) {}

    // What ended the last wait that returned nothing.
    enum class End { None, TimedOut, HungUp, Stopped };

    // Next byte within `limit_ms` (< 0: no limit), or -1 on time-out, on a
    // hang-up or a stop (end() tells which). On a line that waits for the
    // next PC, a wait without limit lasts through hang-ups.
    int get(int limit_ms);
    // `count` bytes, each within `limit_ms` of the one before; false on a
    // time-out, hang-up or stop.
    bool get_bytes(std::uint8_t* out, std::size_t count, int limit_ms);
    // What has arrived, at least one byte within `limit_ms` and at most
    // `max`; 0 on a time-out, hang-up or stop.
    std::size_t get_some(std::uint8_t* out, std::size_t max, int limit_ms);
    bool put(std::uint8_t byte) { return put_bytes(&byte, 1); }
    bool put_bytes(const std::uint8_t* bytes, std::size_t count);
    // Drops whatever the sender still pushes after a refused or broken
    // exchange, unread bytes included: reads until the line has been quiet
    // for `quiet_ms`, and ends at once on a hang-up (a new PC starts clean)
    // or a stop.
    void drain(int quiet_ms);

    // True when a byte has arrived that was not taken yet, or arrives
    // within `wait_ms`; nothing is consumed.
    bool pending(int wait_ms);

    // Milliseconds on the monotonic clock the waits are measured by.
    static std::int64_t clock_ms();

    End end() const { return end_; }
    bool stopped() const { return end_ == End::Stopped; }
    // True when the last wait ended because the PC went away.
    bool hung_up() const { return end_ == End::HungUp; }

private:
    bool fill(int limit_ms);

    int fd_;
    int stop_fd_;
    bool next_pc_;
    End end_ = End::None;
    std::uint8_t buf_[4096];
    std::size_t have_ = 0;
    std::size_t pos_ = 0;
};

}  // namespace yxconsole
