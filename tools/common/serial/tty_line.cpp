/*
 * Checks speeds against the shared table and switches an open terminal to raw 8N1 by reading its
 * settings, changing them and writing them back.
 */
#include "serial/tty_line.h"

// The kernel's termios2 takes any speed (14400 has no B-constant); its
// header cannot be mixed with <termios.h>, so this file uses it alone.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>

namespace yx::serial {

bool known_baud(int baud) {
    for (int b : kBaudRates)
        if (b == baud) return true;
    return false;
}

std::string baud_list() {
    std::string s;
    for (int b : kBaudRates) s += (s.empty() ? "" : ", ") + std::to_string(b);
    return s;
}

bool set_raw_line(int fd, int baud) {
    if (!known_baud(baud)) {
        errno = EINVAL;
        return false;
    }
    termios2 t{};
    if (ioctl(fd, TCGETS2, &t) != 0) return false;
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                                        IXANY | INPCK);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // The speed code sits in the flags twice, the input one shifted by IBSHIFT. Both are cleared,
    // or old bits would mix with BOTHER, which makes the kernel use c_ispeed and c_ospeed.
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS | CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= CS8 | CLOCAL | CREAD | BOTHER | (BOTHER << IBSHIFT);
    t.c_ispeed = static_cast<speed_t>(baud);
    t.c_ospeed = static_cast<speed_t>(baud);
    // With ICANON off, two zeros make read() return at once, with 0 when nothing is queued.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    return ioctl(fd, TCSETS2, &t) == 0;
}

}  // namespace yx::serial
