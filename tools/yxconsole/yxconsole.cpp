// yxconsole --image FILE.smc [--device PATH [--baud N] | --pty [--link PATH]] [--timeout-ms N]
//           [--allow-format] [--verbose]
//
// A console with a card in its slot, answering the card protocol of the
// workbench's serial link. The card is the virtual card image FILE.smc,
// driven by the device storage stack of the console build. With --pty the
// line is a new pseudo-terminal whose path is the first line printed; --link
// also names it by a fixed symbolic link (for the workbench's "etc"/"device"
// setting). Format requests are refused unless --allow-format is given: one
// spoilt byte on the line must never erase the card. The program serves
// until SIGTERM, SIGINT or SIGHUP: a transfer in progress then gives its
// unlisted file back (a file is listed only once it is whole, so even
// SIGKILL leaves none), the link goes, and the program ends by that
// signal. A --device line that goes away (an adapter pulled) ends it with
// status 1.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "console_line.h"
#include "console_service.h"
#include "host_card_fw.h"
#include "serial/tty_line.h"
#include "yxhost.h"
#include "yxlock.h"
#include "yxos.h"
#include "yxsmc.h"
#include "yxstdio.h"

// The kernel's application slot: the service answers the line from the
// host side of the machine, so no console thread ever runs.
extern "C" void YxMain(void*) {}

namespace {

constexpr int kPtyLateByteMs = 2;

void usage(std::FILE* to) {
    std::fprintf(to,
                 "usage: yxconsole --image FILE.smc [--device PATH [--baud N] | --pty [--link PATH]]\n"
                 "                 [--timeout-ms N] [--allow-format] [--verbose]\n"
                 "  --image FILE.smc  the virtual card in the console's slot\n"
                 "  --device PATH     serve on this serial device (raw 8N1)\n"
                 "  --baud N          speed of --device: %s (default 115200)\n"
                 "  --pty             serve on a new pseudo-terminal; its path is printed first\n"
                 "  --link PATH       with --pty: a symbolic link PATH to the pseudo-terminal\n"
                 "  --timeout-ms N    longest wait for the PC's answer to a reply (default 10000);\n"
                 "                    a PC that stops inside a path, size or block is given up\n"
                 "                    on after 1 s, and after a refusal the line is drained until\n"
                 "                    quiet for 0.5 s (both at most N)\n"
                 "  --allow-format    carry out format requests; without it the console refuses\n"
                 "                    them (reply 0xFE), so that noise never erases the card\n"
                 "  --verbose         one line per request on standard error\n"
                 "  --help            this text\n"
                 "SIGTERM, SIGINT and SIGHUP end it. A file is listed on the card only once it\n"
                 "is whole: one in transfer when the console stops (even by SIGKILL) is not.\n",
                 yx::serial::baud_list().c_str());
}

int usage_error() {
    usage(stderr);
    return 2;
}

// A stop signal only marks the stop and wakes the service through a pipe;
// the service abandons the request in progress and returns.
int s_stop_pipe[2] = {-1, -1};
volatile sig_atomic_t s_stop_signal = 0;

void on_stop(int sig) {
    if (!s_stop_signal) s_stop_signal = sig;
    const char b = 0;
    (void)!::write(s_stop_pipe[1], &b, 1);
}

bool catch_stop_signals() {
    if (pipe2(s_stop_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    struct sigaction sa{};
    sa.sa_handler = on_stop;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        if (sigaction(sig, &sa, nullptr) != 0) return false;
    return true;
}

// A new pseudo-terminal, its slave set raw once and closed again: the
// console keeps only the master, so it sees a PC program hang up when the
// program closes the line (or dies), and serves the next one afresh.
int open_pty(std::string& slave_path) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return -1;
    const char* name = ptsname(master);
    if (!name) return -1;
    slave_path = name;
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0 || !yx::serial::set_raw_line(slave, 115200)) return -1;
    ::close(slave);
    return master;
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
    return true;
}

struct Options {
    std::string image, device, link;
    bool pty = false;
    bool help = false;
    long baud = 115200;
    yxconsole::ServiceOptions service;
};

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--image" && (v = value())) o.image = v;
        else if (a == "--device" && (v = value())) o.device = v;
        else if (a == "--link" && (v = value())) o.link = v;
        else if (a == "--baud" && (v = value())) o.baud = std::strtol(v, nullptr, 10);
        else if (a == "--timeout-ms" && (v = value()))
            o.service.stall_ms = static_cast<int>(std::strtol(v, nullptr, 10));
        else if (a == "--pty") o.pty = true;
        else if (a == "--allow-format") o.service.allow_format = true;
        else if (a == "--verbose") o.service.verbose = true;
        else return false;
    }
    return o.help || (!o.image.empty() && o.pty != !o.device.empty() && o.service.stall_ms > 0 &&
                      (o.link.empty() || o.pty));
}

// The line to serve on, or -1 (the reason printed).
// `lock_file` gets the UUCP lock file taken for a --device line.
int open_line(const Options& o, char* lock_file, std::size_t lock_size) {
    if (o.pty) {
        std::string path;
        const int fd = open_pty(path);
        if (fd < 0) {
            std::fprintf(stderr, "yxconsole: cannot make a pseudo-terminal: %s\n", std::strerror(errno));
            return -1;
        }
        if (!o.link.empty() && !make_link(o.link, path)) return -1;
        std::printf("%s\n", path.c_str());
        std::fflush(stdout);
        return fd;
    }
    const int fd = ::open(o.device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "yxconsole: cannot open '%s': %s\n", o.device.c_str(), std::strerror(errno));
        return -1;
    }
    // One program per line, as the workbench's serial link does it.
    char why[YXLOCK_WHY_SIZE] = "";
    if (yxlock_line_as(fd, o.device.c_str(), lock_file, lock_size, why, sizeof why) != 0) {
        std::fprintf(stderr, "yxconsole: %s\n", why[0] ? why : std::strerror(errno));
        ::close(fd);
        return -1;
    }
    if (!yx::serial::set_raw_line(fd, static_cast<int>(o.baud))) {
        std::fprintf(stderr, "yxconsole: cannot set up '%s': %s\n", o.device.c_str(), std::strerror(errno));
        yxlock_uucp_release(lock_file);
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) return usage_error();
    if (o.help) {
        usage(stdout);
        return 0;
    }
    if (!yx::serial::known_baud(static_cast<int>(o.baud))) {
        std::fprintf(stderr, "yxconsole: unsupported baud rate %ld (%s)\n", o.baud, yx::serial::baud_list().c_str());
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    if (!catch_stop_signals()) {
        std::fprintf(stderr, "yxconsole: cannot set up the stop signals: %s\n", std::strerror(errno));
        return 1;
    }

    yxhost_config cfg{};
    cfg.heap_bytes = 16u * 1024u * 1024u;
    if (yxhost_boot(&cfg) != 0) return 1;
    // The image is locked as the card engine locks it: a card in use by
    // another program (the runner, a card command, a second console) is
    // refused with its holder.
    if (yxhost_card_use(o.image.c_str()) != 0) {
        if (yxsmc_refusal()[0]) std::fprintf(stderr, "yxconsole: %s\n", yxsmc_refusal());
        else std::fprintf(stderr, "yxconsole: cannot open card image '%s': %s\n", o.image.c_str(), std::strerror(errno));
        return 1;
    }
    YxFatInit();  // an unformatted card is fine: the PC may format it

    char lock_file[YXLOCK_WHY_SIZE] = "";
    const int fd = open_line(o, lock_file, sizeof lock_file);
    if (fd < 0) return 1;
    // A pseudo-terminal has no byte times and no adapter: what the PC
    // writes at once arrives at once. The grace there only covers a PC that
    // writes its bytes one at a time and is put aside between two of them.
    if (o.pty) o.service.late_byte_ms = kPtyLateByteMs;
    o.service.gap_ms = std::min(o.service.gap_ms, o.service.stall_ms);
    o.service.quiet_ms = std::min(o.service.quiet_ms, o.service.stall_ms);
    yxconsole::Line line(fd, s_stop_pipe[0], o.pty);
    yxconsole::Service service(line, o.service);
    service.serve();

    if (!o.link.empty()) ::unlink(o.link.c_str());
    yxlock_uucp_release(lock_file);
    ::close(fd);
    if (!line.stopped()) {
        std::fprintf(stderr, "yxconsole: %s: the line is gone\n", o.device.c_str());
        return 1;
    }
    // End by the signal, as if it had not been caught.
    const int sig = s_stop_signal ? s_stop_signal : SIGTERM;
    signal(sig, SIG_DFL);
    raise(sig);
    return 128 + sig;
}
