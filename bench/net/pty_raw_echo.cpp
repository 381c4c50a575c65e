// The baseline of the network benchmark: BYTES bytes written in 4 KiB
// blocks into a pseudo-terminal and echoed back by a second process on its
// other end, as yxnetpeer's echo would, with no PPP in between. Prints
// "raw BYTES MILLISECONDS ok|bad".
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace {

double now_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Raw mode stops the line discipline from echoing, translating newlines or turning bytes such as
// 0x03 into signals, which would alter a binary payload.
void make_raw(int fd) {
    termios t;
    if (tcgetattr(fd, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
    }
}

[[noreturn]] void echo_forever(int fd) {
    char buf[4096];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) _exit(0);
        // A write may take only part of the block, so the rest is sent before the next read.
        for (ssize_t off = 0; off < n;) {
            ssize_t w = write(fd, buf + off, (size_t)(n - off));
            if (w <= 0) _exit(0);
            off += w;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    long bytes = argc > 1 ? atol(argv[1]) : 1 << 20;
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) || unlockpt(master)) return 1;
    make_raw(master);
    int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    if (slave < 0) return 1;
    make_raw(slave);
    pid_t child = fork();
    if (child == 0) {
        // With this copy closed, the parent holds the last slave descriptor, and closing it ends
        // the child's read.
        close(slave);
        echo_forever(master);
    }
    close(master);
    // Blocking writes could deadlock: with both directions full, parent and child would each wait
    // for the other to read.
    fcntl(slave, F_SETFL, O_NONBLOCK);

    std::vector<unsigned char> out((size_t)bytes), back((size_t)bytes);
    for (long i = 0; i < bytes; ++i) out[(size_t)i] = (unsigned char)(i * 13);
    long sent = 0, got = 0;
    double t0 = now_ms();
    while (got < bytes) {
        // POLLOUT is dropped once everything is sent; otherwise a writable line would make poll
        // return at once and spin while echoes are due.
        pollfd p{slave, (short)(POLLIN | (sent < bytes ? POLLOUT : 0)), 0};
        poll(&p, 1, 1000);
        if ((p.revents & POLLOUT) && sent < bytes) {
            long chunk = bytes - sent < 4096 ? bytes - sent : 4096;
            ssize_t n = write(slave, out.data() + sent, (size_t)chunk);
            // A failed write, such as EAGAIN, leaves sent unchanged, and a later pass retries the
            // same bytes.
            if (n > 0) sent += n;
        }
        if (p.revents & POLLIN) {
            ssize_t n = read(slave, back.data() + got, (size_t)(bytes - got));
            if (n > 0) got += n;
        }
    }
    double t1 = now_ms();
    close(slave);
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    std::printf("raw %ld %.0f %s\n", got, t1 - t0, out == back ? "ok" : "bad");
    return 0;
}
