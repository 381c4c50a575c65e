#include "serial/serial_link.h"

#include "serial/tty_line.h"
#include "yxlock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace yx::serial {

namespace {

constexpr int kWriteLimitMs = 1000;  // write total time-out
constexpr std::size_t kReadPiece = 80;

void set_modem_lines(int fd, bool on) {
    int bits = TIOCM_DTR | TIOCM_RTS;
    // A pseudo-terminal has no modem lines; that is not a failure.
    (void)ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bits);
}

}  // namespace

CSerialLink::~CSerialLink() {
    close();
}

void CSerialLink::fail(const std::string& what) {
    error_ = device_ + ": " + what + (errno ? std::string(": ") + std::strerror(errno) : std::string());
    close();
}

bool CSerialLink::open(const std::string& device, int baud) {
    close();
    device_ = device;
    error_.clear();
    in_use_ = false;
    errno = 0;
    if (!known_baud(baud)) {
        fail("unsupported baud rate " + std::to_string(baud) + " (" + baud_list() + ")");
        return false;
    }
    fd_ = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        fail("cannot open");
        return false;
    }
    if (!isatty(fd_)) {
        fail("not a terminal");
        return false;
    }
    // One program per line: an advisory lock that holds against root too,
    // and the UUCP lock file that other serial programs honour. Nothing
    // touches the line before it is ours.
    char why[YXLOCK_WHY_SIZE] = "";
    char taken[YXLOCK_WHY_SIZE] = "";
    if (yxlock_line_as(fd_, device.c_str(), taken, sizeof taken, why, sizeof why) != 0) {
        const int err = errno;
        ::close(fd_);
        fd_ = -1;
        errno = err;
        if (why[0]) {
            error_ = why;
            in_use_ = err == EBUSY;
            errno = 0;
        } else {
            fail("cannot lock the line");
        }
        return false;
    }
    locked_ = true;
    lock_file_ = taken;  // released under this name, wherever the path points later
    if (!set_raw_line(fd_, baud)) {
        fail("line settings refused");
        return false;
    }
    tcflush(fd_, TCIOFLUSH);
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        fail("cannot make the reader's wake-up pipe");
        return false;
    }
    ring_.clear();
    hung_up_ = false;
    connected_ = true;
    reader_alive_ = true;
    thread_ = std::thread([this] { reader(); });
    set_modem_lines(fd_, true);
    return true;
}

void CSerialLink::close() {
    connected_ = false;
    if (wake_[1] >= 0) {
        const char b = 0;
        (void)!::write(wake_[1], &b, 1);
    }
    if (thread_.joinable()) thread_.join();
    for (int& w : wake_) {
        if (w >= 0) ::close(w);
        w = -1;
    }
    if (fd_ >= 0) {
        if (locked_) {
            set_modem_lines(fd_, false);
            tcflush(fd_, TCIOFLUSH);
            yxlock_uucp_release(lock_file_.c_str());
        }
        ::close(fd_);  // ends the flock
        fd_ = -1;
    }
    locked_ = false;
}

// Moves received bytes into the ring, at most 80 per read and never more
// than the ring has room for; while the ring is full the bytes stay queued
// in the driver. A hang-up (the console's end of a pseudo-terminal closed,
// a USB adapter pulled) ends the thread once every byte before it is read,
// and wakes the waiting request.
void CSerialLink::reader() {
    std::uint8_t piece[kReadPiece];
    while (connected_) {
        const std::size_t room = ring_.room();
        pollfd fds[2] = {{fd_, static_cast<short>(room ? POLLIN : 0), 0}, {wake_[0], POLLIN, 0}};
        const int ready = ::poll(fds, 2, room ? 100 : 2);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0 || !connected_ || !room) continue;
        if (fds[0].revents & POLLIN) {
            const ssize_t got = ::read(fd_, piece, room < kReadPiece ? room : kReadPiece);
            for (ssize_t i = 0; i < got; ++i) ring_.push(piece[i]);
            if (got > 0) {
                signal_arrival();
                continue;
            }
            if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        }
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL | POLLIN)) {
            hung_up_ = true;
            signal_arrival();
            break;
        }
    }
    reader_alive_ = false;
}

void CSerialLink::signal_arrival() {
    std::lock_guard<std::mutex> lock(arrival_mutex_);
    arrival_.notify_all();
}

bool CSerialLink::closed() {
    return hung_up_.load() && ring_.unread() == 0;
}

bool CSerialLink::send_bytes(const std::uint8_t* bytes, std::size_t count) {
    if (!connected_ || fd_ < 0 || hung_up_) return false;
    // The limit runs from the last byte the driver took, so a long block
    // on a slow line is not cut off while it is still moving.
    std::int64_t deadline = now_ms() + kWriteLimitMs;
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd_, bytes + done, count - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            deadline = now_ms() + kWriteLimitMs;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            if (errno == EIO) hung_up_ = true;  // the other end is gone
            return false;
        }
        const std::int64_t left = deadline - now_ms();
        if (left <= 0) return false;
        pollfd p{fd_, POLLOUT, 0};
        ::poll(&p, 1, static_cast<int>(left));
    }
    return true;
}

void CSerialLink::clear_ring() {
    if (fd_ >= 0) tcflush(fd_, TCIFLUSH);
    ring_.clear();
}

bool CSerialLink::send_byte(std::uint8_t byte) {
    return send_bytes(&byte, 1);
}

std::int64_t CSerialLink::now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void CSerialLink::pause_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void CSerialLink::wait_for_data(int ms) {
    std::unique_lock<std::mutex> lock(arrival_mutex_);
    arrival_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return ring_.unread() > 0 || hung_up_.load(); });
}

}  // namespace yx::serial
