#include "console_line.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace yxconsole {

namespace {

std::int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

bool Line::fill(int limit_ms) {
    const std::int64_t deadline = limit_ms < 0 ? 0 : now_ms() + limit_ms;
    for (;;) {
        int wait = -1;
        if (limit_ms >= 0) {
            const std::int64_t left = deadline - now_ms();
            if (left < 0) return false;
            wait = static_cast<int>(left);
        }
        pollfd p{fd_, POLLIN, 0};
        const int r = ::poll(&p, 1, wait);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        const ssize_t n = ::read(fd_, buf_, sizeof buf_);
        if (n > 0) {
            have_ = static_cast<std::size_t>(n);
            pos_ = 0;
            return true;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        // No peer (a pseudo-terminal whose other end is closed): wait a
        // little instead of spinning.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (limit_ms >= 0 && now_ms() >= deadline) return false;
    }
}

int Line::get(int limit_ms) {
    if (pos_ == have_ && !fill(limit_ms)) return -1;
    return buf_[pos_++];
}

bool Line::get_bytes(std::uint8_t* out, std::size_t count, int limit_ms) {
    for (std::size_t i = 0; i < count;) {
        if (pos_ == have_ && !fill(limit_ms)) return false;
        while (i < count && pos_ < have_) out[i++] = buf_[pos_++];
    }
    return true;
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

void Line::drain(int quiet_ms, int limit_ms) {
    pos_ = have_ = 0;
    const std::int64_t deadline = now_ms() + limit_ms;
    while (now_ms() < deadline && fill(quiet_ms)) pos_ = have_ = 0;
}

}  // namespace yxconsole
