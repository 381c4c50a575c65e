#include "serial/serial_link.h"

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

bool raw_line(int fd, unsigned speed) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) return false;
    cfmakeraw(&t);
    t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    t.c_cc[VMIN] = 0;  // a read returns at once with what is queued
    t.c_cc[VTIME] = 0;
    if (cfsetispeed(&t, speed) != 0 || cfsetospeed(&t, speed) != 0) return false;
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

}  // namespace

CSerialLink::~CSerialLink() {
    close();
}

bool CSerialLink::speed_of(int baud, unsigned& speed) {
    static const struct {
        int baud;
        unsigned speed;
    } kSpeeds[] = {{1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},
                   {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},
                   {230400, B230400}, {460800, B460800}, {921600, B921600}};
    for (const auto& s : kSpeeds)
        if (s.baud == baud) {
            speed = s.speed;
            return true;
        }
    return false;
}

void CSerialLink::fail(const std::string& what) {
    error_ = device_ + ": " + what + (errno ? std::string(": ") + std::strerror(errno) : std::string());
    close();
}

bool CSerialLink::open(const std::string& device, int baud) {
    close();
    device_ = device;
    error_.clear();
    errno = 0;
    unsigned speed = 0;
    if (!speed_of(baud, speed)) {
        fail("unsupported baud rate " + std::to_string(baud));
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
    if (ioctl(fd_, TIOCEXCL) != 0) {
        fail("cannot open exclusively");
        return false;
    }
    if (!raw_line(fd_, speed)) {
        fail("line settings refused");
        return false;
    }
    tcflush(fd_, TCIOFLUSH);
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        fail("cannot make the reader's wake-up pipe");
        return false;
    }
    ring_.clear();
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
        set_modem_lines(fd_, false);
        tcflush(fd_, TCIOFLUSH);
        // The exclusive mark belongs to the terminal, not to this handle:
        // a peer that keeps the line open (a pseudo-terminal) would
        // otherwise refuse the next open.
        (void)ioctl(fd_, TIOCNXCL);
        ::close(fd_);
        fd_ = -1;
    }
}

// Moves received bytes into the ring, at most 80 per read and never more
// than the ring has room for; while the ring is full the bytes stay queued
// in the driver.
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
                std::lock_guard<std::mutex> lock(arrival_mutex_);
                arrival_.notify_all();
                continue;
            }
        }
        // Hang-up (no peer on a pseudo-terminal) or an error: do not spin.
        if (fds[0].revents & (POLLHUP | POLLERR | POLLIN)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    reader_alive_ = false;
}

bool CSerialLink::send_bytes(const std::uint8_t* bytes, std::size_t count) {
    if (!connected_ || fd_ < 0) return false;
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
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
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
    arrival_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return ring_.unread() > 0; });
}

}  // namespace yx::serial
