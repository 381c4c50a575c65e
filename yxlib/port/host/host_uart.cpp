// Host port of the console's serial port (the swi_uart_* services behind
// yx_comm_opt). Port 0 is a file descriptor opened on a tty or pty in raw
// 8N1 mode; reads and writes never block the machine: received bytes are
// read in blocks into a buffer, sent bytes collect in a buffer that drains
// whenever the port is touched. Without an attached port, nothing arrives
// and everything sent is discarded.
//
// A port whose far end has gone (a pty whose other side was closed reads
// and writes as EIO, poll says POLLHUP) is a lost line: it is closed at
// once, swi_uart_lost reports it, sending discards instead of waiting, and
// the next swi_uart_open opens the same path again (a peer that came back).
//
// Paced (yxhost_uart_pace), bytes move no faster than the line rate in
// both directions, on the wall clock, behind a 16-byte transmit FIFO, as
// on a real UART.
#include "host_uart.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "yxfw_net.h"
#include "yxhost.h"
#include "yxlock.h"

namespace {

constexpr int kBufBytes = 4096;
constexpr int kFifoBytes = 16;

struct port {
    int fd = -1;
    std::string path;  // what was attached, for opening it again
    char uucp[4096] = ""; // the UUCP lock file taken at open, released by that name
    bool lost = false; // the far end went away since the last open
    unsigned char in[kBufBytes];
    int in_pos = 0, in_len = 0;
    unsigned char out[kBufBytes];
    int out_len = 0;
    // Pacing: nanoseconds per byte (10 bits a byte), 0 for none.
    uint64_t byte_ns = 0;
    uint64_t tx_clock = 0; // when the byte at the head of out may leave
    uint64_t rx_clock = 0; // when the next received byte may be taken
};

port s_port;

uint64_t mono_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000000000ull + (uint64_t)ts.tv_nsec;
}

speed_t speed_of(int baud) {
    switch (baud) {
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 230400: return B230400;
    case 460800: return B460800;
    default: return B115200;
    }
}

void set_raw(int fd, int baud) {
    termios t;
    if (tcgetattr(fd, &t) != 0) return; // not a tty (a pipe or file): nothing to set
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
    cfsetispeed(&t, speed_of(baud));
    cfsetospeed(&t, speed_of(baud));
    tcsetattr(fd, TCSANOW, &t);
}

bool transient(int err) { return err == EAGAIN || err == EWOULDBLOCK || err == EINTR; }

void close_port() {
    if (s_port.fd >= 0) close(s_port.fd);
    yxlock_uucp_release(s_port.uucp);
    s_port.fd = -1;
    s_port.uucp[0] = '\0';
}

// The far end is gone: the descriptor is closed, pending bytes are lost.
void line_lost() {
    close_port();
    s_port.fd = -1;
    s_port.lost = true;
    s_port.in_pos = s_port.in_len = s_port.out_len = 0;
}

// How many of the waiting bytes the line has carried by now.
int tx_due() {
    if (!s_port.byte_ns) return s_port.out_len;
    uint64_t now = mono_ns();
    if (now < s_port.tx_clock) return 0;
    uint64_t n = (now - s_port.tx_clock) / s_port.byte_ns + 1;
    return n < (uint64_t)s_port.out_len ? (int)n : s_port.out_len;
}

void drain() {
    while (s_port.fd >= 0 && s_port.out_len > 0) {
        int due = tx_due();
        if (due == 0) return;
        ssize_t n = write(s_port.fd, s_port.out, (size_t)due);
        if (n < 0 && !transient(errno)) {
            line_lost();
            return;
        }
        if (n <= 0) return; // full: keep the bytes
        std::memmove(s_port.out, s_port.out + n, (size_t)(s_port.out_len - n));
        s_port.out_len -= (int)n;
        s_port.tx_clock += (uint64_t)n * s_port.byte_ns;
    }
}

bool fill() {
    if (s_port.in_pos < s_port.in_len) return true;
    if (s_port.fd < 0) return false;
    ssize_t n = read(s_port.fd, s_port.in, sizeof s_port.in);
    if (n == 0 || (n < 0 && !transient(errno))) {
        line_lost(); // end of file or EIO: nobody on the other end any more
        return false;
    }
    if (n < 0) return false;
    s_port.in_pos = 0;
    s_port.in_len = (int)n;
    // The first of these bytes comes one byte time after they were seen,
    // or after the byte before them.
    if (s_port.byte_ns) {
        uint64_t now = mono_ns();
        if (s_port.rx_clock < now) s_port.rx_clock = now;
        s_port.rx_clock += s_port.byte_ns;
    }
    return true;
}

// Paced reception: the bytes read from the host arrive one after the other
// at the line rate and wait in the buffer, as in a UART's receive ring, so
// a reader that comes late takes all that arrived meanwhile; a line with
// nothing waiting earns no credit.
bool rx_due() {
    if (!s_port.byte_ns) return true;
    uint64_t now = mono_ns();
    if (s_port.rx_clock > now) return false;
    s_port.rx_clock += s_port.byte_ns;
    return true;
}

bool valid(int port) { return port == 0; }

// Opens and locks the line (another program of the kit, or any that
// honours UUCP lock files, keeps off it); the lock names the device a link
// points to, so two links to one line are one line.
bool open_path(const char* path, bool quiet) {
    int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (!quiet) std::fprintf(stderr, "yxrun: cannot open serial port '%s': %s\n", path, std::strerror(errno));
        return false;
    }
    char real[4096];
    std::string device = realpath(path, real) ? real : path;
    char why[YXLOCK_WHY_SIZE];
    if (yxlock_line_as(fd, device.c_str(), s_port.uucp, sizeof s_port.uucp, why, sizeof why) != 0) {
        if (!quiet) std::fprintf(stderr, "yxrun: serial port '%s': %s\n", path, why);
        close(fd);
        return false;
    }
    set_raw(fd, 115200);
    s_port.fd = fd;
    s_port.lost = false;
    s_port.in_pos = s_port.in_len = s_port.out_len = 0;
    s_port.tx_clock = s_port.rx_clock = mono_ns();
    return true;
}

// The byte services are called once per byte; they are interrupt points
// every kBytesPerIrqPoint calls, which keeps interrupt delivery prompt
// without reading the machine clock for every byte of a transfer.
constexpr unsigned kBytesPerIrqPoint = 32;

void byte_irq_point() {
    static unsigned calls;
    if (++calls % kBytesPerIrqPoint == 0) yxhost_irq_point();
}

} // namespace

bool yxhost_uart_attach(const char* path) {
    yxhost_uart_detach();
    if (!open_path(path, false)) return false;
    s_port.path = path;
    return true;
}

void yxhost_uart_detach() {
    if (s_port.fd >= 0) {
        uint64_t saved = s_port.byte_ns;
        s_port.byte_ns = 0; // what was sent leaves now
        drain();
        s_port.byte_ns = saved;
    }
    close_port();
    s_port.lost = false;
    s_port.path.clear();
    s_port.in_pos = s_port.in_len = s_port.out_len = 0;
}

void yxhost_uart_pace(int baud) { s_port.byte_ns = baud > 0 ? 10000000000ull / (uint64_t)baud : 0; }

void swi_uart_reset(int port) {
    yxhost_irq_point();
    if (!valid(port)) return;
    s_port.in_pos = s_port.in_len = s_port.out_len = 0;
    if (s_port.fd >= 0) tcflush(s_port.fd, TCIOFLUSH);
}

void swi_uart_open(int port, int baud, int mode) {
    (void)mode; // one mode: 8 data bits, no parity, one stop bit
    yxhost_irq_point();
    if (!valid(port)) return;
    if (s_port.fd < 0 && s_port.lost && !s_port.path.empty()) open_path(s_port.path.c_str(), true);
    if (s_port.fd >= 0) set_raw(s_port.fd, baud);
}

void swi_uart_sendc(int port, unsigned char ch) {
    byte_irq_point();
    if (!valid(port) || s_port.fd < 0) return;
    if (s_port.byte_ns && s_port.out_len == 0) {
        uint64_t now = mono_ns(); // an idle line starts the byte now
        if (s_port.tx_clock < now) s_port.tx_clock = now;
    }
    if (s_port.out_len == kBufBytes) drain();
    if (s_port.out_len < kBufBytes) s_port.out[s_port.out_len++] = ch;
    if (s_port.out_len == kBufBytes || s_port.byte_ns) drain();
}

int swi_uart_getc(int port, unsigned char* ch) {
    byte_irq_point();
    if (!valid(port) || !ch) return 0;
    drain(); // a poll for input is when sent bytes leave at the latest
    if (!fill() || !rx_due()) return 0;
    *ch = s_port.in[s_port.in_pos++];
    return 1;
}

int swi_uart_sendready(int port) {
    byte_irq_point();
    if (!valid(port)) return 0;
    if (s_port.fd < 0) return 1; // nothing attached, or the line is lost: bytes vanish
    int room = s_port.byte_ns ? kFifoBytes : kBufBytes;
    // Room in the buffer is room: an unpaced line sends when the buffer
    // fills or input is polled, not a write call per byte.
    if (s_port.out_len < room && !s_port.byte_ns) return 1;
    drain();
    if (s_port.out_len < room) return 1;
    if (s_port.byte_ns) return 0; // the FIFO empties at the line rate
    // The far end is not reading: wait a little for room rather than spin.
    pollfd p{s_port.fd, POLLOUT, 0};
    poll(&p, 1, 1);
    if (p.revents & (POLLHUP | POLLERR)) {
        line_lost();
        return 1;
    }
    drain();
    return s_port.fd < 0 || s_port.out_len < room;
}

// Reading and writing find a hang-up (end of file, EIO) as they happen.
int swi_uart_lost(int port) { return valid(port) && s_port.lost ? 1 : 0; }
