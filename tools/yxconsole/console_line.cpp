#include "console_line.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace yxconsole {

namespace {

constexpr int kHangUpPollMs = 10;  // how often a wait for the next PC looks again

}  // namespace

std::int64_t Line::clock_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Waits for bytes. A hang-up stays reported until a new PC opens the line,
// so a wait without limit polls again every few milliseconds instead of
// spinning on it.
bool Line::fill(int limit_ms) {
    const std::int64_t deadline = limit_ms < 0 ? 0 : clock_ms() + limit_ms;
    for (;;) {
        int wait = -1;
        if (limit_ms >= 0) {
            const std::int64_t left = deadline - clock_ms();
            if (left < 0) {
                end_ = End::TimedOut;
                return false;
            }
            wait = static_cast<int>(left);
        }
        pollfd p[2] = {{fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
        const int r = ::poll(p, stop_fd_ >= 0 ? 2 : 1, wait);
        if (r < 0 && errno != EINTR) {
            end_ = End::HungUp;
            return false;
        }
        if (stop_fd_ >= 0 && (p[1].revents & POLLIN)) {
            end_ = End::Stopped;
            return false;
        }
        if (r <= 0) continue;  // a signal (the stop descriptor tells) or the limit (checked above)
        if (p[0].revents & POLLIN) {
            const ssize_t n = ::read(fd_, buf_, sizeof buf_);
            if (n > 0) {
                have_ = static_cast<std::size_t>(n);
                pos_ = 0;
                end_ = End::None;
                return true;
            }
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        }
        // Nobody at the other end: end a request now, or wait for the next PC.
        if (limit_ms >= 0 || !next_pc_) {
            end_ = End::HungUp;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kHangUpPollMs));
    }
}

int Line::get(int limit_ms) {
    if (pos_ == have_ && !fill(limit_ms)) return -1;
    return buf_[pos_++];
}

bool Line::get_bytes(std::uint8_t* out, std::size_t count, int limit_ms) {
    for (std::size_t i = 0; i < count;) {
        const std::size_t got = get_some(out + i, count - i, limit_ms);
        if (got == 0) return false;
        i += got;
    }
    return true;
}

std::size_t Line::get_some(std::uint8_t* out, std::size_t max, int limit_ms) {
    if (max == 0 || (pos_ == have_ && !fill(limit_ms))) return 0;
    const std::size_t n = std::min(max, have_ - pos_);
    std::memcpy(out, buf_ + pos_, n);
    pos_ += n;
    return n;
}

bool Line::put_bytes(const std::uint8_t* bytes, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd_, bytes + done, count - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, 1000) == 0) return false;
    }
    return true;
}

bool Line::pending(int wait_ms) {
    if (pos_ < have_) return true;
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, wait_ms) > 0 && (p.revents & POLLIN);
}

void Line::drain(int quiet_ms) {
    pos_ = have_ = 0;
    while (fill(quiet_ms)) pos_ = have_ = 0;
}

}  // namespace yxconsole
