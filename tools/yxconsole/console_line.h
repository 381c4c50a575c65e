// The console's end of the serial line: a file descriptor read through a
// small buffer, every read with a time limit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace yxconsole {

class Line {
public:
    explicit Line(int fd) : fd_(fd) {}

    // Next byte within `limit_ms` (< 0: no limit), or -1 on time-out or
    // when the line is gone.
    int get(int limit_ms);
    // `count` bytes, each within `limit_ms` of the one before; false on a
    // time-out.
    bool get_bytes(std::uint8_t* out, std::size_t count, int limit_ms);
    bool put(std::uint8_t byte) { return put_bytes(&byte, 1); }
    bool put_bytes(const std::uint8_t* bytes, std::size_t count);
    // Drops what the sender still pushes after a refused exchange: reads
    // until the line has been quiet for `quiet_ms`, at most `limit_ms`.
    void drain(int quiet_ms, int limit_ms);

private:
    bool fill(int limit_ms);

    int fd_;
    std::uint8_t buf_[4096];
    std::size_t have_ = 0;
    std::size_t pos_ = 0;
};

}  // namespace yxconsole
