// Host port of the console's serial port (the swi_uart_* services behind
// yx_comm_opt). Port 0 is a file descriptor opened on a tty or pty in raw
// 8N1 mode; reads and writes never block the machine: received bytes are
// read in blocks into a buffer, sent bytes collect in a buffer that drains
// whenever the port is touched. Without an attached port, nothing arrives
// and everything sent is discarded.
#include "host_uart.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "yxfw_net.h"
#include "yxhost.h"

namespace {

constexpr int kBufBytes = 4096;

struct port {
    int fd = -1;
    unsigned char in[kBufBytes];
    int in_pos = 0, in_len = 0;
    unsigned char out[kBufBytes];
    int out_len = 0;
};

port s_port;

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

void drain() {
    while (s_port.fd >= 0 && s_port.out_len > 0) {
        ssize_t n = write(s_port.fd, s_port.out, (size_t)s_port.out_len);
        if (n <= 0) return; // full (EAGAIN) or the far end closed: keep the bytes
        std::memmove(s_port.out, s_port.out + n, (size_t)(s_port.out_len - n));
        s_port.out_len -= (int)n;
    }
}

bool fill() {
    if (s_port.in_pos < s_port.in_len) return true;
    if (s_port.fd < 0) return false;
    ssize_t n = read(s_port.fd, s_port.in, sizeof s_port.in);
    if (n <= 0) return false;
    s_port.in_pos = 0;
    s_port.in_len = (int)n;
    return true;
}

bool valid(int port) { return port == 0; }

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
    int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        std::fprintf(stderr, "yxrun: cannot open serial port '%s': %s\n", path, std::strerror(errno));
        return false;
    }
    set_raw(fd, 115200);
    s_port.fd = fd;
    return true;
}

void yxhost_uart_detach() {
    if (s_port.fd >= 0) {
        drain();
        close(s_port.fd);
    }
    s_port.fd = -1;
    s_port.in_pos = s_port.in_len = s_port.out_len = 0;
}

void swi_uart_reset(int port) {
    yxhost_irq_point();
    if (!valid(port)) return;
    s_port.in_pos = s_port.in_len = s_port.out_len = 0;
    if (s_port.fd >= 0) tcflush(s_port.fd, TCIOFLUSH);
}

void swi_uart_open(int port, int baud, int mode) {
    (void)mode; // one mode: 8 data bits, no parity, one stop bit
    yxhost_irq_point();
    if (valid(port) && s_port.fd >= 0) set_raw(s_port.fd, baud);
}

void swi_uart_sendc(int port, unsigned char ch) {
    byte_irq_point();
    if (!valid(port) || s_port.fd < 0) return;
    if (s_port.out_len == kBufBytes) drain();
    if (s_port.out_len < kBufBytes) s_port.out[s_port.out_len++] = ch;
    if (s_port.out_len == kBufBytes) drain();
}

int swi_uart_getc(int port, unsigned char* ch) {
    byte_irq_point();
    if (!valid(port) || !ch) return 0;
    drain(); // a poll for input is when sent bytes leave at the latest
    if (!fill()) return 0;
    *ch = s_port.in[s_port.in_pos++];
    return 1;
}

int swi_uart_sendready(int port) {
    byte_irq_point();
    if (!valid(port)) return 0;
    if (s_port.fd < 0) return 1;
    if (s_port.out_len < kBufBytes) return 1;
    drain();
    if (s_port.out_len < kBufBytes) return 1;
    // The far end is not reading: wait a little for room rather than spin.
    pollfd p{s_port.fd, POLLOUT, 0};
    poll(&p, 1, 1);
    drain();
    return s_port.out_len < kBufBytes;
}
