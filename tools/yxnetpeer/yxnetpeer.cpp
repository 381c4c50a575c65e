// yxnetpeer: the far end of the console's dial-up line.
//
//   yxnetpeer [options]
//     --link PATH         make PATH a symbolic link to the pseudo-terminal
//                         the console opens (printed on stdout either way)
//     --line DEVICE       use this serial device instead of a new pty
//     --user NAME:PASS    a user allowed in (repeatable); visible to other
//                         local users in the process list, so for real
//                         passwords prefer:
//     --users FILE        users from FILE, one NAME:PASS a line
//     --auth pap|chap|none  protocol the console must authenticate with
//                         (default pap)
//     --local ADDR        our address on the link (default 192.0.2.1)
//     --remote ADDR       the console's address (default 192.0.2.2)
//     --name NAME=ADDR    a name the DNS service answers (repeatable)
//     --echo-port N       TCP and UDP echo port (default 7)
//     --mru N             the largest packet we take (128 to 1500; default
//                         1500), as a peer on a small-buffer line asks
//     --dns-silent        the DNS service answers nothing (a server down)
//     --dial-reply TEXT   the modem's answer to a dial command (default
//                         "CONNECT 115200"; "BUSY", "NO CARRIER" or ""
//                         for silence try the console's dialler)
//     --sessions N        stop after N PPP sessions (default: run on)
//     --timeout S         stop after S seconds whatever happens (default 600)
//     --quiet             no log lines
//
// Before PPP it acts as a modem: every "AT..." command line gets "OK",
// "ATD..." gets "CONNECT 115200" and starts PPP; a PPP frame arriving in
// command mode starts PPP too (a direct serial cable). When a session ends
// it says "NO CARRIER" and is a modem again. In a session, the Hayes escape
// (a second of silence, "+++", a second of silence) ends it too: "OK", and
// the modem takes commands again ("ATH" answers "OK"). The link's addresses
// exist only between the two ends of the line.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <random>
#include <string>

#include "lwip/init.h"
#include "lwip/ip4_addr.h"
#include "lwip/timeouts.h"
#include "peer.h"
#include "yxlwip_hooks.h"

PeerConfig g_peer;

namespace {

int s_fd = -1;
volatile sig_atomic_t s_stop = 0;
bool s_in_ppp = false;
std::string s_command;
std::string s_dial_reply = "CONNECT 115200";

// ---- The Hayes escape in a session --------------------------------------------

constexpr uint64_t kGuardMs = 1000;
uint64_t s_last_rx_ms = 0;   // when the line last carried a byte
int s_pluses = 0;            // '+' seen since a guard time of silence
uint64_t s_plus_ms = 0;      // when the third came

// Watches session bytes for guard, "+++", guard. Everything still goes to
// PPP, which ignores bytes outside its frames.
void watch_escape(const unsigned char* data, int len, uint64_t now) {
    for (int i = 0; i < len; ++i) {
        bool after_guard = s_pluses > 0 || now - s_last_rx_ms >= kGuardMs;
        s_pluses = data[i] == '+' && after_guard && s_pluses < 3 ? s_pluses + 1 : (data[i] == '+' ? 4 : 0);
        s_last_rx_ms = now;
    }
    if (s_pluses == 3) s_plus_ms = now;
}

bool escaped(uint64_t now) { return s_pluses == 3 && now - s_plus_ms >= kGuardMs; }

void on_signal(int) { s_stop = 1; }

uint64_t now_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000 + (uint64_t)ts.tv_nsec / 1000000;
}

void write_all(const void* data, size_t len) {
    const unsigned char* p = (const unsigned char*)data;
    while (len > 0 && s_fd >= 0) {
        ssize_t n = write(s_fd, p, len);
        if (n > 0) {
            p += n;
            len -= (size_t)n;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd w{s_fd, POLLOUT, 0};
            poll(&w, 1, 100);
        } else if (n < 0 && errno != EINTR) {
            return;
        }
    }
}

void reply(const char* text) {
    write_all("\r\n", 2);
    write_all(text, std::strlen(text));
    write_all("\r\n", 2);
}

bool start_ppp() {
    s_pluses = 0;
    if (!peer_ppp_start()) {
        peer_log("cannot start PPP");
        return false;
    }
    s_in_ppp = true;
    return true;
}

void command_line(const std::string& line) {
    std::string up;
    for (char c : line) up += (char)std::toupper((unsigned char)c);
    // A modem waits for "AT": what came before it (the rest of an escape,
    // line noise) is not part of the command.
    size_t at = up.find("AT");
    if (at != std::string::npos) up.erase(0, at);
    if (up.rfind("AT", 0) != 0) {
        if (!up.empty()) reply("ERROR");
        return;
    }
    if (up.rfind("ATD", 0) == 0) {
        peer_log("dial");
        // A busy line or silence, when the user asked for one.
        if (s_dial_reply.rfind("CONNECT", 0) != 0) {
            if (!s_dial_reply.empty()) reply(s_dial_reply.c_str());
            return;
        }
        reply(s_dial_reply.c_str());
        start_ppp();
    } else {
        reply("OK");
    }
}

// ---- PPP frames in command mode ---------------------------------------------
// When a session ends the console may still be closing its side: its LCP
// Terminate-Request gets a Terminate-Ack here, so it need not time out. A
// Configure-Request starts a session (the console is on a direct cable).

std::string s_frame;   // escaped bytes between two flags
bool s_in_frame = false;

uint16_t fcs16(const std::string& bytes) {
    uint16_t fcs = 0xffff;
    for (unsigned char b : bytes) {
        fcs ^= b;
        for (int i = 0; i < 8; ++i) fcs = (fcs & 1) ? (uint16_t)((fcs >> 1) ^ 0x8408) : (uint16_t)(fcs >> 1);
    }
    return (uint16_t)~fcs;
}

std::string unescape(const std::string& raw) {
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i)
        out += raw[i] == 0x7d && i + 1 < raw.size() ? (char)(raw[++i] ^ 0x20) : raw[i];
    return out;
}

void send_frame(const std::string& body) {
    std::string f = body;
    uint16_t fcs = fcs16(body);
    f += (char)(fcs & 0xff);
    f += (char)(fcs >> 8);
    std::string out(1, (char)0x7e);
    for (unsigned char b : f) {
        if (b == 0x7e || b == 0x7d || b < 0x20) {
            out += (char)0x7d;
            out += (char)(b ^ 0x20);
        } else {
            out += (char)b;
        }
    }
    out += (char)0x7e;
    write_all(out.data(), out.size());
}

void command_frame(const std::string& raw) {
    std::string f = unescape(raw);
    if (f.size() >= 2 && (unsigned char)f[0] == 0xff && f[1] == 0x03) f.erase(0, 2);
    // protocol, code, id, length, and the two FCS bytes
    if (f.size() < 8 || (unsigned char)f[0] != 0xc0 || f[1] != 0x21) return;
    int code = (unsigned char)f[2];
    if (code == 5) {
        send_frame(std::string("\xff\x03\xc0\x21\x06", 5) + f[3] + std::string("\x00\x04", 2));
    } else if (code == 1 && start_ppp()) {
        std::string again = "\x7e" + raw + "\x7e";
        peer_ppp_input((const unsigned char*)again.data(), (int)again.size());
    }
}

void command_bytes(const unsigned char* data, int len) {
    for (int i = 0; i < len && !s_in_ppp; ++i) {
        unsigned char c = data[i];
        if (c == 0x7e) {
            // A sender that was busy a moment ago omits the opening flag:
            // bytes that begin with the PPP address byte are a frame too.
            if (!s_in_frame && !s_command.empty() && (unsigned char)s_command[0] == 0xff) {
                s_frame = s_command;
                s_in_frame = true;
            }
            s_command.clear();
            if (s_in_frame && !s_frame.empty()) command_frame(s_frame);
            s_frame.clear();
            s_in_frame = true;
            if (s_in_ppp) peer_ppp_input(data + i, len - i); // the rest of the read
            continue;
        }
        // After a flag a frame starts with its address byte (or an escape);
        // anything else is the modem's command text again.
        if (s_in_frame && s_frame.empty() && c != 0xff && c != 0x7d) s_in_frame = false;
        if (s_in_frame) {
            if (s_frame.size() < 2048) s_frame += (char)c;
            continue;
        }
        if (c == '\r' || c == '\n') {
            if (!s_command.empty()) command_line(s_command);
            s_command.clear();
        } else if (s_command.size() < 256) {
            s_command += (char)c;
        }
    }
}

bool parse_addr(const char* text, uint32_t& out) {
    ip4_addr_t a;
    if (!ip4addr_aton(text, &a)) return false;
    out = ip4_addr_get_u32(&a);
    return true;
}

bool open_pty(const char* link) {
    s_fd = posix_openpt(O_RDWR | O_NOCTTY);
    if (s_fd < 0 || grantpt(s_fd) != 0 || unlockpt(s_fd) != 0) return false;
    const char* slave = ptsname(s_fd);
    if (!slave) return false;
    termios t;
    if (tcgetattr(s_fd, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(s_fd, TCSANOW, &t);
    }
    std::printf("%s\n", slave);
    std::fflush(stdout);
    if (link) {
        unlink(link);
        if (symlink(slave, link) != 0) {
            std::fprintf(stderr, "yxnetpeer: cannot link %s: %s\n", link, std::strerror(errno));
            return false;
        }
    }
    return true;
}

bool open_line(const char* path) {
    s_fd = open(path, O_RDWR | O_NOCTTY);
    if (s_fd < 0) return false;
    termios t;
    if (tcgetattr(s_fd, &t) == 0) {
        cfmakeraw(&t);
        cfsetspeed(&t, B115200);
        tcsetattr(s_fd, TCSANOW, &t);
    }
    return true;
}

bool add_user_entry(const std::string& entry) {
    size_t colon = entry.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    g_peer.users.push_back({entry.substr(0, colon), entry.substr(colon + 1)});
    return true;
}

bool load_users(const char* path) {
    FILE* f = std::fopen(path, "r");
    if (!f) return false;
    char line[512];
    bool ok = true;
    while (ok && std::fgets(line, sizeof line, f)) {
        std::string l = line;
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
        if (!l.empty() && l[0] != '#') ok = add_user_entry(l);
    }
    std::fclose(f);
    return ok;
}

int usage(FILE* out = stderr) {
    std::fprintf(out,
                 "usage: yxnetpeer [--link PATH | --line DEVICE] [--user NAME:PASS]... [--users FILE] [--auth pap|chap|none]\n"
                 "                 [--local ADDR] [--remote ADDR] [--name NAME=ADDR]... [--echo-port N] [--mru N]\n"
                 "                 [--dns-silent] [--dial-reply TEXT] [--sessions N] [--timeout S] [--quiet]\n");
    return 2;
}

} // namespace

void peer_log(const char* fmt, ...) {
    if (g_peer.quiet) return;
    va_list ap;
    va_start(ap, fmt);
    std::fprintf(stderr, "yxnetpeer: ");
    std::vfprintf(stderr, fmt, ap);
    std::fprintf(stderr, "\n");
    va_end(ap);
}

void peer_line_write(const unsigned char* data, int len) { write_all(data, (size_t)len); }

// ---- Hooks of the lwIP build --------------------------------------------------

void* yxlwip_malloc(size_t size) { return malloc(size); }
void* yxlwip_calloc(size_t count, size_t size) { return calloc(count, size); }
void yxlwip_free(void* ptr) { free(ptr); }
uint32_t yxlwip_rand(void) {
    static std::mt19937 gen{std::random_device{}()};
    return (uint32_t)gen();
}
unsigned yxlwip_pool_limit(void) { return 0; }
unsigned yxlwip_small_limit(void) { return 0; }
unsigned yxlwip_small_size(void) { return 0; }
void yxlwip_assert(const char* msg, const char* file, int line) {
    std::fprintf(stderr, "yxnetpeer: lwIP assertion '%s' at %s:%d\n", msg, file, line);
    abort();
}
extern "C" u32_t sys_now(void) { return (u32_t)now_ms(); }
extern "C" u32_t sys_jiffies(void) { return (u32_t)now_ms(); }

int main(int argc, char** argv) {
    const char* link = nullptr;
    const char* line = nullptr;
    int sessions = 0;
    int timeout_s = 600;
    parse_addr("192.0.2.1", g_peer.local);
    parse_addr("192.0.2.2", g_peer.remote);
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        auto need = [&]() { if (!v) { std::fprintf(stderr, "yxnetpeer: %s needs a value\n", a.c_str()); exit(2); } ++i; };
        if (a == "--help" || a == "-h") { usage(stdout); return 0; }
        if (a == "--quiet") { g_peer.quiet = true; continue; }
        if (a == "--dns-silent") { g_peer.dns_silent = true; continue; }
        need();
        std::string val = v;
        if (a == "--link") link = v;
        else if (a == "--line") line = v;
        else if (a == "--auth" && (val == "pap" || val == "chap" || val == "none")) g_peer.auth = val;
        else if (a == "--user" && add_user_entry(val)) {}
        else if (a == "--users" && load_users(v)) {}
        else if (a == "--local" && parse_addr(v, g_peer.local)) {}
        else if (a == "--remote" && parse_addr(v, g_peer.remote)) {}
        else if (a == "--name" && val.find('=') != std::string::npos) {
            PeerName n{val.substr(0, val.find('=')), 0};
            if (!parse_addr(val.substr(val.find('=') + 1).c_str(), n.addr)) return usage();
            g_peer.names.push_back(n);
        }
        else if (a == "--dial-reply") s_dial_reply = val;
        else if (a == "--echo-port" && atoi(v) > 0 && atoi(v) < 65536) g_peer.echo_port = atoi(v);
        else if (a == "--mru" && atoi(v) >= 128 && atoi(v) <= 1500) g_peer.mru = atoi(v);
        else if (a == "--sessions" && atoi(v) > 0) sessions = atoi(v);
        else if (a == "--timeout" && atoi(v) > 0) timeout_s = atoi(v);
        else return usage();
    }
    if (g_peer.auth != "none" && g_peer.users.empty()) {
        std::fprintf(stderr, "yxnetpeer: --auth %s needs at least one --user\n", g_peer.auth.c_str());
        return 2;
    }
    if (!(line ? open_line(line) : open_pty(link))) {
        std::fprintf(stderr, "yxnetpeer: cannot open the line: %s\n", std::strerror(errno));
        return 1;
    }
    fcntl(s_fd, F_SETFL, fcntl(s_fd, F_GETFL) | O_NONBLOCK);
    signal(SIGINT, on_signal);
    signal(SIGTERM, on_signal);
    signal(SIGPIPE, SIG_IGN);

    lwip_init();
    if (!peer_services_start()) {
        std::fprintf(stderr, "yxnetpeer: cannot start the services\n");
        return 1;
    }
    uint64_t end = now_ms() + (uint64_t)timeout_s * 1000;
    int finished = 0;
    unsigned char buf[4096];
    while (!s_stop && now_ms() < end) {
        pollfd p{s_fd, POLLIN, 0};
        poll(&p, 1, 10);
        // A pty whose other end is closed reads as an error: wait for the
        // console to open it (again).
        ssize_t n = (p.revents & POLLIN) ? read(s_fd, buf, sizeof buf) : 0;
        if (n > 0) {
            if (s_in_ppp) {
                watch_escape(buf, (int)n, now_ms());
                peer_ppp_input(buf, (int)n);
            } else {
                command_bytes(buf, (int)n);
            }
        } else if (p.revents & (POLLHUP | POLLERR)) {
            usleep(10000);
        }
        sys_check_timeouts();
        if (s_in_ppp && escaped(now_ms())) {
            peer_log("escape to command mode");
            s_pluses = 0;
            peer_ppp_close();
            s_in_ppp = false;
            s_in_frame = false;
            s_frame.clear();
            reply("OK");
            if (sessions && ++finished >= sessions) end = std::min(end, now_ms() + 3000);
        } else if (s_in_ppp && peer_ppp_dead()) {
            s_in_ppp = false;
            s_in_frame = false;
            s_frame.clear();
            reply("NO CARRIER");
            // The last session: a moment more for the console to finish
            // closing its side.
            if (sessions && ++finished >= sessions) end = std::min(end, now_ms() + 1000);
        }
    }
    peer_ppp_close();
    if (link) unlink(link);
    return 0;
}
