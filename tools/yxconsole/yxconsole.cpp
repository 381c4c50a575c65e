// yxconsole --image FILE.smc [--device PATH [--baud N] | --pty [--link PATH]] [--timeout-ms N] [--verbose]
//
// A console with a card in its slot, answering the card protocol of the
// workbench's serial link. The card is the virtual card image FILE.smc,
// driven by the device storage stack of the console build. With --pty the
// line is a new pseudo-terminal whose path is the first line printed; the
// program serves until it is killed. --link also names the pseudo-terminal
// by a fixed symbolic link (for the workbench's "etc"/"device" setting),
// removed again when the program is stopped with SIGTERM or SIGINT.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "console_line.h"
#include "console_service.h"
#include "host_card_fw.h"
#include "yxhost.h"
#include "yxos.h"
#include "yxstdio.h"

// The kernel's application slot: the service answers the line from the
// host side of the machine, so no console thread ever runs.
extern "C" void YxMain(void*) {}

namespace {

// The usage text: on stdout with status 0 when asked for (--help), on
// stderr with the usage error status after a wrong command line.
int usage(std::FILE* to = stderr, int status = 2) {
    std::fprintf(to,
                 "usage: yxconsole --image FILE.smc [--device PATH [--baud N] | --pty [--link PATH]]\n"
                 "                 [--timeout-ms N] [--verbose]\n"
                 "  --image FILE.smc  the virtual card in the console's slot\n"
                 "  --device PATH     serve on this serial device (raw 8N1)\n"
                 "  --baud N          speed of --device (default 115200)\n"
                 "  --pty             serve on a new pseudo-terminal; its path is printed first\n"
                 "  --link PATH       with --pty: a symbolic link PATH to the pseudo-terminal\n"
                 "  --timeout-ms N    longest pause of the PC inside a request (default 10000)\n");
    return status;
}

speed_t speed_of(long baud) {
    switch (baud) {
        case 2400: return B2400;
        case 4800: return B4800;
        case 9600: return B9600;
        case 19200: return B19200;
        case 38400: return B38400;
        case 57600: return B57600;
        case 115200: return B115200;
        case 230400: return B230400;
        default: return 0;
    }
}

bool make_raw(int fd, speed_t speed) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) return false;
    cfmakeraw(&t);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_cflag &= ~(PARENB | CSTOPB | CRTSCTS);
    if (speed) {
        cfsetispeed(&t, speed);
        cfsetospeed(&t, speed);
    }
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

// A new pseudo-terminal: the service keeps the master and holds the slave
// open itself, so the line stays up while PC programs come and go.
int open_pty(std::string& slave_path) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return -1;
    const char* name = ptsname(master);
    if (!name) return -1;
    slave_path = name;
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0 || !make_raw(slave, 0)) return -1;
    return master;
}

std::string s_link;  // the symbolic link made for --link, removed at the end

void remove_link(int sig) {
    if (!s_link.empty()) ::unlink(s_link.c_str());
    signal(sig, SIG_DFL);
    raise(sig);
}

// Points `link` at the pseudo-terminal; an existing file that is not a
// symbolic link is never replaced.
bool make_link(const std::string& link, const std::string& target) {
    struct stat st{};
    if (::lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            std::fprintf(stderr, "yxconsole: '%s' exists and is not a symbolic link\n", link.c_str());
            return false;
        }
        ::unlink(link.c_str());
    }
    if (::symlink(target.c_str(), link.c_str()) != 0) {
        std::fprintf(stderr, "yxconsole: cannot make '%s': %s\n", link.c_str(), std::strerror(errno));
        return false;
    }
    s_link = link;
    signal(SIGTERM, remove_link);
    signal(SIGINT, remove_link);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string image, device, link;
    bool pty = false;
    long baud = 115200;
    yxconsole::ServiceOptions opt;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--help") return usage(stdout, 0);
        else if (a == "--image" && (v = value())) image = v;
        else if (a == "--device" && (v = value())) device = v;
        else if (a == "--link" && (v = value())) link = v;
        else if (a == "--baud" && (v = value())) baud = std::strtol(v, nullptr, 10);
        else if (a == "--timeout-ms" && (v = value())) opt.stall_ms = static_cast<int>(std::strtol(v, nullptr, 10));
        else if (a == "--pty") pty = true;
        else if (a == "--verbose") opt.verbose = true;
        else return usage();
    }
    if (image.empty() || pty == !device.empty() || opt.stall_ms <= 0 || (!link.empty() && !pty)) return usage();
    const speed_t speed = speed_of(baud);
    if (!speed) {
        std::fprintf(stderr, "yxconsole: unsupported baud rate %ld\n", baud);
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);

    yxhost_config cfg{};
    cfg.heap_bytes = 16u * 1024u * 1024u;
    if (yxhost_boot(&cfg) != 0) return 1;
    if (yxhost_card_use(image.c_str()) != 0) {
        std::fprintf(stderr, "yxconsole: cannot open card image '%s': %s\n", image.c_str(), std::strerror(errno));
        return 1;
    }
    YxFatInit();  // an unformatted card is fine: the PC may format it

    int fd = -1;
    if (pty) {
        std::string path;
        fd = open_pty(path);
        if (fd < 0) {
            std::fprintf(stderr, "yxconsole: cannot make a pseudo-terminal: %s\n", std::strerror(errno));
            return 1;
        }
        if (!link.empty() && !make_link(link, path)) return 1;
        std::printf("%s\n", path.c_str());
        std::fflush(stdout);
    } else {
        fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd < 0 || !make_raw(fd, speed)) {
            std::fprintf(stderr, "yxconsole: cannot open '%s': %s\n", device.c_str(), std::strerror(errno));
            return 1;
        }
    }
    yxconsole::Line line(fd);
    yxconsole::Service service(line, opt);
    service.serve();
    return 0;
}
