// Console application for the end-to-end network test: dials yxnetpeer over
// the runner's serial port, resolves a name, exchanges data with the TCP and
// UDP echo services and prints what happened, one "key value" line each.
// Settings come from the environment (a test fixture, not library code):
//   NET_E2E_USER, NET_E2E_PASS   PPP credentials
//   NET_E2E_HOST                 name to resolve (the echo host)
//   NET_E2E_PHONE                number to dial; "-" for a direct cable
//   NET_E2E_LINE_TMO             line time-out in milliseconds
//   NET_E2E_PPP_TMO              PPP time-out in milliseconds
//   NET_E2E_BENCH_BYTES          when set: only a TCP echo of that many bytes
//   NET_E2E_KEEPALIVE            "INTERVAL FAILS": the LCP echo supervision
//   NET_E2E_CONNECT_MS           the connect time-out (SO_SNDTIMEO) of the
//                                connect_timeout mode
//   NET_E2E_REDIAL_TRIES         connects the redial may take (a quarter of
//                                a second apart) while the peer comes back
//                                "bigsend": one 20000-byte send with
//                                MSG_DONTWAIT and one blocking 6000-byte
//                                send, each echoed back
//   NET_E2E_MODE                 "fault": a long TCP echo that the line's
//                                fault ends, then (NET_E2E_REDIAL) a new
//                                connection; "connect_timeout": a connect to
//                                an address nobody answers; "interop": a
//                                1 MiB TCP echo and UDP datagrams of 1 to
//                                8192 bytes (a peer that is not yxnetpeer);
//                                "stall": one blocking send of 64 KiB that
//                                the echo service cannot take while nothing
//                                is read back, with SO_SNDTIMEO of
//                                NET_E2E_CONNECT_MS
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "yxlib.h"

namespace {

int s_events[32];
unsigned s_event_ms[32];
int s_event_count;
int s_user_sends;

void on_state(YX_NET_STATE st) {
    if (st == GNS_USR_SEND) {
        ++s_user_sends;
        return;
    }
    if (s_event_count < 32) {
        s_event_ms[s_event_count] = YxTickCountGet();
        s_events[s_event_count++] = st;
    }
}

const char* env(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v ? v : fallback;
}

void setup() {
    yx_comm_opt.baudrate = 115200;
    yx_comm_opt.uart_reset = swi_uart_reset;
    yx_comm_opt.uart_open = swi_uart_open;
    yx_comm_opt.uart_sendc = swi_uart_sendc;
    yx_comm_opt.uart_getc = swi_uart_getc;
    yx_comm_opt.uart_sendready = swi_uart_sendready;
    yx_comm_opt.get_nettick = swi_net_tick_get;
    yx_comm_opt.uart_lost = swi_uart_lost;
    std::memset(&yx_inet_opt, 0, sizeof yx_inet_opt);
    const char* phone = env("NET_E2E_PHONE", "5551234");
    std::snprintf(yx_inet_opt.yx_phone_num, MAX_PARAM_STRING, "%s", std::strcmp(phone, "-") ? phone : "");
    std::snprintf(yx_inet_opt.yx_userid, MAX_PARAM_STRING, "%s", env("NET_E2E_USER", "console"));
    std::snprintf(yx_inet_opt.yx_pwd, MAX_PARAM_STRING, "%s", env("NET_E2E_PASS", ""));
    std::strcpy(yx_inet_opt.yx_modem_init_cmd, "ATZ");
    yx_inet_opt.yx_ppp_tmo = std::atoi(env("NET_E2E_PPP_TMO", "20000"));
    yx_inet_opt.yx_line_tmo = std::atoi(env("NET_E2E_LINE_TMO", "10000"));
    yx_inet_opt.deliver_state = on_state;
    int interval = 0, fails = 0;
    if (std::sscanf(env("NET_E2E_KEEPALIVE", ""), "%d %d", &interval, &fails) == 2)
        std::printf("keepalive %d\n", YxNetKeepAliveSet(interval, fails));
}

// Sends len bytes over a TCP connection in chunks and reads the echo back
// into `back`; the number of bytes that came back. Sending never blocks
// while echoed bytes wait to be read (both windows would fill up).
int tcp_echo(int so, const unsigned char* out, unsigned char* back, int len, int chunk, int sent = 0) {
    int got = 0;
    while (got < len) {
        bool moved = false;
        if (sent < len) {
            int n = YxSockSend(so, (unsigned char*)out + sent, len - sent < chunk ? len - sent : chunk, MSG_DONTWAIT);
            if (n > 0) {
                sent += n;
                moved = true;
            } else if (YxSockErrGet(so) != EWOULDBLOCK) {
                return got;
            }
        }
        int n = YxSockRecv(so, back + got, len - got, moved || sent < len ? MSG_DONTWAIT : 0);
        if (n > 0)
            got += n;
        else if (n == 0 || YxSockErrGet(so) != EWOULDBLOCK)
            return got;
    }
    return got;
}

sockaddr_in echo_addr(unsigned addr) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(7);
    to.sin_addr.s_addr = addr;
    return to;
}

int connect_tcp(unsigned addr) {
    int so = YxSockCreate(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to = echo_addr(addr);
    unsigned t0 = YxTickCountGet();
    int rc = YxSockConnect(so, &to);
    std::printf("tcp_connect %d\n", rc);
    std::printf("tcp_connect_ms %u\n", YxTickCountGet() - t0);
    std::fflush(stdout);
    return rc == 0 ? so : -1;
}

void run_tcp(unsigned addr) {
    int so = connect_tcp(addr);
    if (so < 0) return;
    static unsigned char out[3000], back[3000];
    for (int i = 0; i < 3000; ++i) out[i] = (unsigned char)(i * 7 + 1);
    int got = tcp_echo(so, out, back, 3000, 1024);
    std::printf("tcp_echo %s\n", got == 3000 && std::memcmp(out, back, 3000) == 0 ? "ok" : "bad");
    std::printf("connected %d\n", YxSockConnected(so));
    YxSockClose(so);
}

void run_udp(unsigned addr) {
    int so = YxSockCreate(AF_INET, SOCK_DGRAM, 0);
    int timeout = 5000;
    YxSockOptSet(so, SO_RCVTIMEO, &timeout);
    sockaddr_in to = echo_addr(addr);
    const char msg[] = "datagram over the dial-up line";
    int n = YxSockSendto(so, (unsigned char*)msg, sizeof msg, 0, &to);
    unsigned char back[128] = {};
    sockaddr_in from{};
    int m = YxSockRecvfrom(so, back, sizeof back, 0, &from);
    std::printf("udp_send %d\n", n);
    bool same = m == (int)sizeof msg && std::memcmp(back, msg, sizeof msg) == 0 && from.sin_port == htons(7);
    std::printf("udp_echo %s\n", same ? "ok" : "bad");
    YxSockClose(so);
}

void run_bench(unsigned addr, int bytes) {
    int so = connect_tcp(addr);
    if (so < 0) return;
    unsigned char* out = (unsigned char*)std::malloc((size_t)bytes);
    unsigned char* back = (unsigned char*)std::malloc((size_t)bytes);
    for (int i = 0; i < bytes; ++i) out[i] = (unsigned char)(i * 13);
    unsigned t0 = YxTickCountGet();
    int got = tcp_echo(so, out, back, bytes, 4096);
    unsigned t1 = YxTickCountGet();
    std::printf("bench %d %u %s\n", got, t1 - t0, std::memcmp(out, back, (size_t)bytes) == 0 ? "ok" : "bad");
    std::free(out);
    std::free(back);
    YxSockClose(so);
}

// Echoes until the line's fault ends the connection: how much came back,
// the error number and how long the connection had been stuck by then.
void run_fault(unsigned addr) {
    int so = connect_tcp(addr);
    if (so < 0) return;
    const int len = 8 << 20;
    unsigned char* out = (unsigned char*)std::malloc(len);
    unsigned char* back = (unsigned char*)std::malloc(len);
    for (int i = 0; i < len; ++i) out[i] = (unsigned char)(i * 31 + 3);
    int sent = 0, got = 0, error = 0;
    unsigned last_progress = YxTickCountGet();
    while (got < len && !error) {
        int n = YxSockSend(so, out + sent, len - sent < 4096 ? len - sent : 4096, MSG_DONTWAIT);
        if (n > 0) {
            sent += n;
            last_progress = YxTickCountGet();
        } else if (YxSockErrGet(so) != EWOULDBLOCK) {
            error = YxSockErrGet(so);
            break;
        }
        n = YxSockRecv(so, back + got, len - got, 0);
        if (n > 0) {
            got += n;
            last_progress = YxTickCountGet();
        } else {
            error = n == 0 ? -1 : YxSockErrGet(so);
        }
    }
    std::printf("fault_echo %d %d %u\n", got, error, YxTickCountGet() - last_progress);
    std::printf("fault_intact %d\n", std::memcmp(out, back, (size_t)got) == 0);
    std::free(out);
    std::free(back);
    YxSockClose(so);
    if (std::getenv("NET_E2E_REDIAL")) {
        int tries = std::atoi(env("NET_E2E_REDIAL_TRIES", "1"));
        so = connect_tcp(addr);
        for (int t = 1; so < 0 && t < tries; ++t) {
            YxThreadSleep(250);
            so = connect_tcp(addr);
        }
        if (so >= 0) {
            static unsigned char small_out[500], small_back[500];
            for (int i = 0; i < 500; ++i) small_out[i] = (unsigned char)i;
            int n = tcp_echo(so, small_out, small_back, 500, 500);
            std::printf("redial_echo %s\n", n == 500 && !std::memcmp(small_out, small_back, 500) ? "ok" : "bad");
            YxSockClose(so);
        }
    }
}

void print_addr(const char* key, unsigned a) {
    std::printf("%s %u.%u.%u.%u\n", key, a & 255, (a >> 8) & 255, (a >> 16) & 255, a >> 24);
}

void run_interop(unsigned addr) {
    int so = connect_tcp(addr);
    if (so < 0) return;
    sockaddr_in me{};
    YxSockNameGet(so, &me);
    print_addr("local_addr", me.sin_addr.s_addr);
    const int len = 1 << 20;
    unsigned char* out = (unsigned char*)std::malloc(len);
    unsigned char* back = (unsigned char*)std::malloc(len);
    for (int i = 0; i < len; ++i) out[i] = (unsigned char)(i * 131 + (i >> 12));
    int got = tcp_echo(so, out, back, len, 4096);
    std::printf("tcp_mib %s\n", got == len && std::memcmp(out, back, len) == 0 ? "ok" : "bad");
    YxSockClose(so);
    int u = YxSockCreate(AF_INET, SOCK_DGRAM, 0);
    int timeout = 5000;
    YxSockOptSet(u, SO_RCVTIMEO, &timeout);
    sockaddr_in to = echo_addr(addr);
    bool all = true;
    for (int size : {1, 512, 1472, 1473, 4096, 8192}) {
        int n = YxSockSendto(u, out, size, 0, &to);
        int m = YxSockRecvfrom(u, back, 8192, 0, nullptr);
        bool same = n == size && m == size && std::memcmp(out, back, (size_t)size) == 0;
        if (!same) std::printf("udp %d: sent %d, back %d\n", size, n, m);
        all = all && same;
    }
    std::printf("udp_sizes %s\n", all ? "ok" : "bad");
    YxSockClose(u);
    std::free(out);
    std::free(back);
}

// Sends larger than the segment queue holds at a small MSS: the stack takes
// what fits and never spins.
void run_bigsend(unsigned addr) {
    int so = connect_tcp(addr);
    if (so < 0) return;
    static unsigned char out[20000], back[20000];
    for (int i = 0; i < 20000; ++i) out[i] = (unsigned char)(i * 5 + 7);
    unsigned t0 = YxTickCountGet();
    int first = YxSockSend(so, out, 20000, MSG_DONTWAIT);
    std::printf("bigsend_first %d %u\n", first, YxTickCountGet() - t0);
    int got = first > 0 ? tcp_echo(so, out, back, 20000, 20000, first) : 0;
    std::printf("bigsend_echo %s\n", got == 20000 && std::memcmp(out, back, 20000) == 0 ? "ok" : "bad");
    int whole = YxSockSend(so, out, 6000, 0);
    got = 0;
    while (whole == 6000 && got < 6000) {
        int n = YxSockRecv(so, back + got, 6000 - got, 0);
        if (n <= 0) break;
        got += n;
    }
    std::printf("bigsend_blocking %d %s\n", whole, got == 6000 && std::memcmp(out, back, 6000) == 0 ? "ok" : "bad");
    YxSockClose(so);
}

// A blocking send that stops making progress: the echo service takes no
// more once its echo cannot go back (this side never reads), so the send
// must end at the socket's time-out with the bytes it took.
void run_stall(unsigned addr) {
    int so = connect_tcp(addr);
    if (so < 0) return;
    int patience = std::atoi(env("NET_E2E_CONNECT_MS", "0"));
    if (patience) YxSockOptSet(so, SO_SNDTIMEO, &patience);
    const int len = 64 << 10;
    unsigned char* out = (unsigned char*)std::calloc(1, (size_t)len);
    unsigned t0 = YxTickCountGet();
    int n = YxSockSend(so, out, len, 0);
    unsigned t1 = YxTickCountGet();
    std::printf("stall_send %d %d %u\n", n, YxSockErrGet(so), t1 - t0);
    std::free(out);
    YxSockClose(so);
}

// A connect to an address the peer does not answer for.
void run_connect_timeout() {
    int so = YxSockCreate(AF_INET, SOCK_STREAM, 0);
    int patience = std::atoi(env("NET_E2E_CONNECT_MS", "0"));
    if (patience) YxSockOptSet(so, SO_SNDTIMEO, &patience);
    sockaddr_in to = echo_addr(YX_HTONL(0xc6336401u)); // 198.51.100.1
    unsigned t0 = YxTickCountGet();
    int rc = YxSockConnect(so, &to);
    std::printf("connect %d %d %u\n", rc, rc ? YxSockErrGet(so) : 0, YxTickCountGet() - t0);
    YxSockClose(so);
}

} // namespace

void YxMain(void*) {
    setup();
    std::printf("init %d\n", YxNetInit(1000));
    hostent h{};
    unsigned t0 = YxTickCountGet();
    int rc = YxHostGetByName((unsigned char*)env("NET_E2E_HOST", "echo.test"), &h);
    std::printf("resolve_error %d %u\n", rc ? YxSockErrGet(-1) : 0, YxTickCountGet() - t0);
    unsigned addr = 0;
    if (rc == 0) std::memcpy(&addr, h.h_addr_list[0], 4);
    std::printf("resolve %d %u.%u.%u.%u\n", rc, addr & 255, (addr >> 8) & 255, (addr >> 16) & 255, addr >> 24);
    if (rc == 0) {
        const char* bench = std::getenv("NET_E2E_BENCH_BYTES");
        const char* mode = env("NET_E2E_MODE", "");
        if (!std::strcmp(mode, "fault")) {
            run_fault(addr);
        } else if (!std::strcmp(mode, "interop")) {
            run_interop(addr);
        } else if (!std::strcmp(mode, "bigsend")) {
            run_bigsend(addr);
        } else if (!std::strcmp(mode, "stall")) {
            run_stall(addr);
        } else if (!std::strcmp(mode, "connect_timeout")) {
            run_connect_timeout();
        } else if (bench) {
            run_bench(addr, std::atoi(bench));
        } else {
            run_tcp(addr);
            run_udp(addr);
            std::printf("user_sends %d\n", s_user_sends);
        }
    }
    std::printf("events");
    for (int i = 0; i < s_event_count; ++i) std::printf(" %d", s_events[i]);
    std::printf("\nevent_ms");
    for (int i = 0; i < s_event_count; ++i) std::printf(" %u", s_event_ms[i]);
    std::printf("\n");
    std::fflush(stdout);
}
