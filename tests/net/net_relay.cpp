#include "net_relay.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "net_hdlc.h"

namespace {

double now_s() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

void make_raw(int fd) {
    termios t;
    if (tcgetattr(fd, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
    }
}

void write_all(int fd, const unsigned char* p, size_t n) {
    for (double end = now_s() + 2; n > 0 && fd >= 0 && now_s() < end;) {
        ssize_t w = write(fd, p, n);
        if (w > 0) {
            p += w;
            n -= (size_t)w;
        } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
            return;
        } else {
            pollfd q{fd, POLLOUT, 0};
            poll(&q, 1, 10);
        }
    }
}

// Whether the bytes of one frame (up to and with its closing flag) carry an
// IP packet that opens a TCP connection (SYN without ACK).
bool is_syn_frame(const std::string& raw) {
    std::string b;
    for (size_t i = 0; i < raw.size(); ++i) {
        unsigned char c = (unsigned char)raw[i];
        if (c == 0x7e) continue;
        if (c == 0x7d && i + 1 < raw.size()) c = (unsigned char)(raw[++i] ^ 0x20);
        b += (char)c;
    }
    size_t at = b.size() >= 2 && (unsigned char)b[0] == 0xff && b[1] == 0x03 ? 2 : 0;
    if (at >= b.size()) return false;
    unsigned proto = (unsigned char)b[at];
    if (!(proto & 1)) proto = at + 1 < b.size() ? proto << 8 | (unsigned char)b[++at] : 0;
    ++at;
    if (proto != 0x21 || at + 20 > b.size()) return false;
    const size_t ihl = ((unsigned char)b[at] & 0x0f) * 4u;
    if ((unsigned char)b[at + 9] != 6 || at + ihl + 14 > b.size()) return false;
    const unsigned flags = (unsigned char)b[at + ihl + 13];
    return (flags & 0x02) && !(flags & 0x10);
}

// An LCP Terminate-Request from the peer.
std::string terminate_request() { return hdlc_frame(std::string("\xff\x03\xc0\x21\x05\x42\x00\x04", 8)); }

// An LCP Configure-Request with a new magic number: a peer that starts over.
std::string configure_request() {
    return hdlc_frame(std::string("\xff\x03\xc0\x21\x01\x07\x00\x0a\x05\x06\x12\x34\x56\x78", 14));
}

} // namespace

LineRelay::LineRelay(const char* peer_path, std::vector<std::string> peer_args)
    : peer_path_(peer_path), peer_args_(std::move(peer_args)) {}

LineRelay::~LineRelay() { stop(); }

bool LineRelay::open_console_pty() {
    int fd = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0 || grantpt(fd) != 0 || unlockpt(fd) != 0 || !ptsname(fd)) {
        if (fd >= 0) close(fd);
        return false;
    }
    // Processes started later (the console, a fresh peer) must not hold
    // this side open: closing it is how the relay hangs up.
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    make_raw(fd);
    // The console opens the line by its link, so a new pty replaces the old
    // one under the same name.
    std::string tmp = console_link_ + ".new";
    unlink(tmp.c_str());
    if (symlink(ptsname(fd), tmp.c_str()) != 0 || rename(tmp.c_str(), console_link_.c_str()) != 0) {
        close(fd);
        return false;
    }
    if (console_fd_ >= 0) close(console_fd_);
    console_fd_ = fd;
    return true;
}

bool LineRelay::open_peer_line() {
    if (peer_fd_ >= 0) close(peer_fd_);
    peer_fd_ = open(peer_.line.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (peer_fd_ >= 0) make_raw(peer_fd_);
    return peer_fd_ >= 0;
}

bool LineRelay::start(const RelayFault& fault) {
    fault_ = fault;
    dir_ = make_private_dir("yxnet-relay");
    if (dir_.empty()) return false;
    console_link_ = dir_ + "/console";
    if (!start_peer(peer_path_, peer_args_, peer_) || !open_peer_line() || !open_console_pty()) {
        stop();
        return false;
    }
    thread_ = std::thread([this] { run(); });
    return true;
}

void LineRelay::stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (console_fd_ >= 0) close(console_fd_);
    if (peer_fd_ >= 0) close(peer_fd_);
    console_fd_ = peer_fd_ = -1;
    stop_peer(peer_);
    if (!dir_.empty()) {
        unlink(console_link_.c_str());
        rmdir(dir_.c_str());
        dir_.clear();
    }
}

std::string LineRelay::console_bytes() {
    std::lock_guard<std::mutex> lock(mu_);
    return console_log_;
}

std::string LineRelay::console_bytes_after_fault() {
    std::lock_guard<std::mutex> lock(mu_);
    return fault_s_ > 0 ? console_log_.substr(fault_at_) : "";
}

void LineRelay::apply_fault() {
    fault_s_ = now_s();
    {
        std::lock_guard<std::mutex> lock(mu_);
        fault_at_ = console_log_.size();
    }
    if (fault_.terminate || fault_.restart) {
        std::string f = fault_.terminate ? terminate_request() : configure_request();
        write_all(console_fd_, (const unsigned char*)f.data(), f.size());
    }
    if (fault_.new_peer) {
        // The old peer dies with its session; a fresh one takes the line.
        stop_peer(peer_);
        if (start_peer(peer_path_, peer_args_, peer_)) open_peer_line();
    }
    if (fault_.hang_up) {
        if (fault_.new_peer)
            open_console_pty(); // closes the old side: the console sees it hang up
        else {
            close(console_fd_);
            console_fd_ = -1;
        }
    }
    silent_ = fault_.silence;
}

void LineRelay::carry(int from, int to, bool from_console) {
    unsigned char buf[4096];
    ssize_t n = read(from, buf, sizeof buf);
    if (n <= 0) return;
    if (from_console) {
        std::lock_guard<std::mutex> lock(mu_);
        if (console_log_.size() < (1u << 20)) console_log_.append((const char*)buf, (size_t)n);
        console_sent_ += (size_t)n;
    } else if (!fault_.peer_text.empty() && fault_s_ == 0) {
        peer_seen_.append((const char*)buf, (size_t)n);
        if (peer_seen_.size() > 4096) peer_seen_.erase(0, peer_seen_.size() - 256);
    }
    if (silent_ && from_console && fault_.silence_until_hangup) {
        silent_console_.append((const char*)buf, (size_t)n);
        const size_t plus = silent_console_.find("+++");
        const size_t ath = plus == std::string::npos ? plus : silent_console_.find("ATH\r", plus);
        if (ath == std::string::npos) return;
        // The hang-up itself is lost in the silence; what follows it (the
        // next dial) reaches the peer.
        silent_ = false;
        const std::string rest = silent_console_.substr(ath + 4);
        write_all(to, (const unsigned char*)rest.data(), rest.size());
        return;
    }
    if (!silent_) {
        if (from_console)
            forward_console(buf, (size_t)n, to);
        else
            write_all(to, buf, (size_t)n);
    }
}

// Console bytes on their way to the peer; with drop_first_syn they go a
// frame at a time until the first SYN has been held back. Modem text
// before the first flag passes as it comes.
void LineRelay::forward_console(const unsigned char* p, size_t n, int to) {
    if (!fault_.drop_first_syn || syn_dropped_) {
        write_all(to, p, n);
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        if (!framing_ && p[i] != 0x7e) {
            write_all(to, p + i, 1);
            continue;
        }
        framing_ = true;
        frame_ += (char)p[i];
        if (p[i] != 0x7e) continue;
        if (is_syn_frame(frame_)) {
            syn_dropped_ = true;
            frame_.assign(1, (char)0x7e); // the flag still ends the previous frame
        }
        write_all(to, (const unsigned char*)frame_.data(), frame_.size());
        frame_.clear();
    }
}

// The peer's text has passed with the end of its line: a modem reply is
// only a reply once its line is complete, and a read may end anywhere.
bool LineRelay::peer_line_seen() const {
    if (fault_.peer_text.empty()) return false;
    const size_t at = peer_seen_.find(fault_.peer_text);
    return at != std::string::npos && peer_seen_.find('\n', at + fault_.peer_text.size()) != std::string::npos;
}

void LineRelay::run() {
    while (!stop_) {
        pollfd p[2] = {{console_fd_, POLLIN, 0}, {peer_fd_, POLLIN, 0}};
        poll(p, 2, 10);
        // Before the console opens its side the pty reads as hung up.
        if (p[0].revents & POLLIN) carry(console_fd_, peer_fd_, true);
        else if (p[0].revents & (POLLHUP | POLLERR)) usleep(1000);
        if (p[1].revents & POLLIN) carry(peer_fd_, console_fd_, false);
        else if (p[1].revents & (POLLHUP | POLLERR)) usleep(1000);
        if (fault_s_ > 0) continue;
        bool due = fault_.after_console_bytes ? console_sent_ >= fault_.after_console_bytes : peer_line_seen();
        if (due) apply_fault();
    }
}
