/* The console's sockets on lwIP's raw TCP and UDP interfaces, address
   parsing and name resolution. Calls block the way BSD sockets do: they run
   the stack (nstack_wait_step) until their condition holds, a socket time-out
   passes or the link fails. A call that needs the link brings it up. */
#include <string.h>

#include "lwip/dns.h"
#include "lwip/pbuf.h"
#include "lwip/priv/tcp_priv.h"
#include "lwip/tcp.h"
#include "lwip/udp.h"
#include "nstack_internal.h"
#include "yxconfig.h"
#include "yxfw_net.h"

namespace {

const int kMaxSockets = 8;
const int kMaxDatagrams = 8;
const uint32_t kConnectTimeoutMs = YXCFG_NET_CONNECT_TIMEOUT_MS;
const uint32_t kDnsTimeoutMs = 15000;
const int kMaxDatagramBytes = 8192;
/* Right after IP comes up the peer may not pass packets yet (pppd sets its
   interface up a moment after its IPCP opens) and drops the first SYN; a
   SYN sent that early is repeated every slow tick (500 ms) instead of
   after lwIP's three seconds, until the link is this old. */
const uint32_t kSynSettleMs = 2000;
const s16_t kSynEarlyRto = 1;                              /* slow ticks */
const s16_t kSynRto = (s16_t)(3000 / TCP_SLOW_INTERVAL);  /* lwIP's initial RTO */

// One queued UDP datagram. The entry owns its pbuf until a read consumes it or drop_queues frees
// it. The sender's address stays in network order and its port in host order, which is the mix
// fill_addr expects.
struct datagram {
    struct pbuf* p;
    uint32_t addr;
    uint16_t port;
};

struct nsock {
    struct socket pub; /* first: so_lookup hands it out */
    bool used;
    bool nonblock;
    uint32_t rcv_timeo; /* ms, 0 = wait for ever */
    uint32_t snd_timeo;
    // t_socket sets one of tcp and udp. tcp goes back to null when the connection dies while the
    // handle stays open, so a null tcp does not mean a UDP socket; the calls test udp to tell the
    // kinds apart.
    struct tcp_pcb* tcp;
    struct udp_pcb* udp;
    struct pbuf* rx; /* TCP bytes not yet read */
    datagram dg[kMaxDatagrams];
    // Ring over dg: dg_head is the oldest entry and dg_count the number in use, so the next free
    // place is (dg_head + dg_count) % kMaxDatagrams.
    int dg_head, dg_count;
    uint32_t peer_addr; /* UDP default peer, network order */
    uint16_t peer_port; /* host order */
};

nsock s_socks[kMaxSockets];
int s_last_error; /* for calls that name no socket */

// Turns a handle into its slot, or null when it is out of range or not open. The public calls go
// through here before they touch a socket.
nsock* get(int s) {
    if (s < 1 || s > kMaxSockets) return nullptr;
    nsock* k = &s_socks[s - 1];
    return k->used ? k : nullptr;
}

// Records the error in both places t_errno can read and returns SOCKET_ERROR, so a caller can
// write "return fail(...)". With a null socket just the shared value is set.
int fail(nsock* k, int error) {
    s_last_error = error;
    if (k) k->pub.so_error = error;
    return SOCKET_ERROR;
}

// Maps lwIP's codes to the socket error numbers. ERR_OK has no case and would come out as EIEIO,
// so calls that can succeed test for it before they translate.
int error_of(err_t e) {
    switch (e) {
    case ERR_MEM: case ERR_BUF: return ENOBUFS;
    case ERR_TIMEOUT: return ETIMEDOUT;
    case ERR_RTE: return EADDRNOTAVAIL;
    case ERR_INPROGRESS: return EINPROGRESS;
    case ERR_VAL: case ERR_ARG: return EINVAL;
    case ERR_WOULDBLOCK: return EWOULDBLOCK;
    case ERR_USE: return EADDRINUSE;
    case ERR_ALREADY: return EALREADY;
    case ERR_ISCONN: return EISCONN;
    case ERR_ABRT: return ECONNABORTED;
    case ERR_RST: return ECONNRESET;
    case ERR_CLSD: case ERR_CONN: return ENOTCONN;
    default: return EIEIO;
    }
}

/* Runs the stack until done() holds; false when timeout_ms (0: none)
   passed first. */
template <class Done>
bool wait_until(uint32_t timeout_ms, Done done) {
    uint32_t start = nstack_now_ms();
    while (!done()) {
        // The unsigned difference stays right when the millisecond clock wraps: from 0xFFFFFFF0 to
        // 0x10 gives 32. The condition is tested before the clock, so an event that arrives
        // together with the deadline still counts as success.
        if (timeout_ms && nstack_now_ms() - start >= timeout_ms) return false;
        nstack_wait_step();
    }
    return true;
}

// nonblock holds for the socket until SO_BIO clears it; MSG_DONTWAIT holds for the one call.
bool dont_wait(nsock* k, int flags) { return k->nonblock || (flags & MSG_DONTWAIT); }

/* A call that must not wait still looks at the line once before it says
   "would block": a polling application then moves data at the pace it
   polls, not at the network thread's. */
template <class Ready>
bool ready_after_one_step(Ready ready) {
    if (ready()) return true;
    tk_yield();
    return ready();
}

/* ---- lwIP callbacks --------------------------------------------------- */

err_t on_tcp_recv(void* arg, struct tcp_pcb* pcb, struct pbuf* p, err_t) {
    nsock* k = (nsock*)arg;
    // lwIP passes a null pbuf when the peer has closed its sending side. Bytes already in rx stay
    // readable; tcp_recv_bytes reports the end once they are used up.
    if (!p) {
        k->pub.so_state |= SS_CANTRCVMORE;
        ++nstack_activity;
        return ERR_OK;
    }
    (void)pcb;
    // Returning ERR_OK makes the pbuf ours, and pbuf_cat hands that reference to the chain, so p
    // must not be freed here. The receive window is not reopened yet: that waits for the
    // application to read, which holds back a fast sender.
    if (k->rx)
        pbuf_cat(k->rx, p);
    else
        k->rx = p;
    ++nstack_activity;
    return ERR_OK;
}

err_t on_tcp_sent(void*, struct tcp_pcb*, u16_t) {
    ++nstack_activity;
    return ERR_OK;
}

err_t on_tcp_connected(void* arg, struct tcp_pcb*, err_t) {
    nsock* k = (nsock*)arg;
    k->pub.so_state = (k->pub.so_state & ~SS_ISCONNECTING) | SS_ISCONNECTED;
    return ERR_OK;
}

/* The pcb is gone when this runs. */
void on_tcp_err(void* arg, err_t e) {
    nsock* k = (nsock*)arg;
    // Read before the flags are cleared below, because the same lwIP code means something else
    // during a connect than on an established connection.
    bool connecting = k->pub.so_state & SS_ISCONNECTING;
    // lwIP has already freed the pcb, so the pointer has to go. Loops that wait on this socket
    // take a null tcp as their signal to stop.
    k->tcp = nullptr;
    k->pub.so_state &= ~(SS_ISCONNECTED | SS_ISCONNECTING);
    k->pub.so_state |= SS_CANTRCVMORE | SS_CANTSENDMORE;
    /* While connecting, a reset is a refusal and an abort is lwIP giving
       up on unanswered SYNs. */
    if (connecting && e == ERR_RST)
        k->pub.so_error = ECONNREFUSED;
    else if (connecting && e == ERR_ABRT)
        k->pub.so_error = ETIMEDOUT;
    else if (e == ERR_ABRT && nstack_link_down_error())
        k->pub.so_error = nstack_link_down_error(); /* PPP took the address away */
    else
        k->pub.so_error = error_of(e);
}

void on_udp_recv(void* arg, struct udp_pcb*, struct pbuf* p, const ip_addr_t* addr, u16_t port) {
    nsock* k = (nsock*)arg;
    // This test also protects the ring: with 8 entries in use the index below would land on the
    // oldest one and overwrite it, losing its pbuf.
    if (k->dg_count == kMaxDatagrams) {
        pbuf_free(p); /* queue full: dropped, as a datagram may be */
        return;
    }
    // With dg_head 6 and dg_count 3 the entry goes to 9 % 8 = 1, behind those in 6, 7 and 0.
    datagram& d = k->dg[(k->dg_head + k->dg_count) % kMaxDatagrams];
    d.p = p;
    d.addr = ip4_addr_get_u32(addr);
    d.port = port;
    ++k->dg_count;
    ++nstack_activity;
}

void detach_tcp(nsock* k) {
    if (!k->tcp) return;
    // The callbacks come off first. lwIP may keep the pcb for a while to finish the close, and
    // tcp_abort would call the error callback; neither may reach a slot that is about to be
    // cleared or reused.
    tcp_arg(k->tcp, nullptr);
    tcp_recv(k->tcp, nullptr);
    tcp_sent(k->tcp, nullptr);
    tcp_err(k->tcp, nullptr);
    // tcp_close can fail for lack of memory and then leaves the pcb alive. The abort needs no such
    // memory and ensures the pcb is released.
    if (tcp_close(k->tcp) != ERR_OK) tcp_abort(k->tcp);
    k->tcp = nullptr;
}

// Frees what was received but not read. It must run before the slot is cleared, since the slot
// holds the last pointers to these pbufs.
void drop_queues(nsock* k) {
    if (k->rx) pbuf_free(k->rx);
    k->rx = nullptr;
    for (; k->dg_count; --k->dg_count) {
        pbuf_free(k->dg[k->dg_head].p);
        k->dg_head = (k->dg_head + 1) % kMaxDatagrams;
    }
}

// Takes the address in network order and copies it as it is, but the port in host order and swaps
// it. Passing a port already swapped would turn it back.
void fill_addr(struct sockaddr_in* out, uint32_t addr, uint16_t port) {
    memset(out, 0, sizeof *out);
    out->sin_family = AF_INET;
    out->sin_port = htons(port);
    out->sin_addr.s_addr = addr;
}

uint32_t local_addr(void) { return netstatic[0].n_ipaddr; }

/* The windows the network start set, within what the stack was built for. */
void apply_windows(struct tcp_pcb* pcb) {
    // A setting of zero, or one not below the built size, leaves lwIP's own value, so these
    // settings can shrink a window but not grow it.
    if (tcp_sendspace && tcp_sendspace < TCP_SND_BUF) pcb->snd_buf = (tcpwnd_size_t)tcp_sendspace;
    if (tcp_recvspace && tcp_recvspace < TCP_WND) pcb->rcv_wnd = pcb->rcv_ann_wnd = (tcpwnd_size_t)tcp_recvspace;
}

/* Bytes the application took open the window again, up to the receive
   space the network start set. */
void reopen_window(struct tcp_pcb* pcb, u16_t n) {
    unsigned space = tcp_recvspace && tcp_recvspace < TCP_WND ? tcp_recvspace : TCP_WND;
    // With a space of 4096, a window of 3000 and 2000 bytes read, room is 1096 and just that much
    // is given back. Without the cap the window would climb past the configured space towards
    // TCP_WND.
    unsigned room = pcb->rcv_wnd < space ? space - pcb->rcv_wnd : 0;
    if (room) tcp_recved(pcb, (u16_t)(n < room ? n : room));
}

/* ---- TCP data ----------------------------------------------------------- */

/* How long a call waits for the peer: the socket's SO_SNDTIMEO when set,
   else the console's connect time-out. */
uint32_t patience_ms(const nsock* k) { return k->snd_timeo ? k->snd_timeo : kConnectTimeoutMs; }

/* Bytes one tcp_write can take now: the send buffer's room, as far as the
   segment queue's free places hold it in segments of one MSS. A small MSS
   (a peer's MRU of 296 gives 256) needs many segments for the buffer. */
int writable_bytes(struct tcp_pcb* pcb, int want) {
    const long room = tcp_sndbuf(pcb);
    const long places = (long)TCP_SND_QUEUELEN - 1 - tcp_sndqueuelen(pcb);
    const long mss = tcp_mss(pcb) ? tcp_mss(pcb) : 536;
    long n = want;
    if (n > room) n = room;
    if (n > places * mss) n = places * mss;
    return n > 0 ? (int)n : 0;
}

/* Hands tcp_write up to n bytes, halving the piece down to one segment
   while the stack has no room for it (its queue or its memory); the bytes
   taken, 0 when not even one segment went, or -1 with *err set. */
int write_piece(struct tcp_pcb* pcb, const unsigned char* msg, int n, err_t* err) {
    const int mss = tcp_mss(pcb) ? tcp_mss(pcb) : 536;
    while (n > 0) {
        err_t e = tcp_write(pcb, msg, (u16_t)n, TCP_WRITE_FLAG_COPY);
        if (e == ERR_OK) return n;
        if (e != ERR_MEM) {
            *err = e;
            return -1;
        }
        if (n <= mss) return 0;
        n = n / 2 > mss ? n / 2 : mss;
    }
    return 0;
}

int tcp_send_bytes(nsock* k, const unsigned char* msg, int len, int flags) {
    if (!k->tcp || !(k->pub.so_state & SS_ISCONNECTED))
        return fail(k, k->pub.so_error ? k->pub.so_error : ENOTCONN);
    if (k->pub.so_state & SS_CANTSENDMORE) return fail(k, EPIPE);
    int sent = 0;
    while (sent < len) {
        if (!k->tcp) return sent ? sent : fail(k, k->pub.so_error ? k->pub.so_error : ENOTCONN);
        err_t e = ERR_OK;
        int n = write_piece(k->tcp, msg + sent, writable_bytes(k->tcp, len - sent), &e);
        if (n < 0) return sent ? sent : fail(k, error_of(e));
        if (n > 0) {
            sent += n;
            continue;
        }
        /* Nothing more fits: send what is queued, then wait for the peer to
           take some of it, never spinning on a write that cannot go. */
        tcp_output(k->tcp);
        if (dont_wait(k, flags) && sent) break;
        struct tcp_pcb* pcb = k->tcp;
        const u16_t queued = tcp_sndqueuelen(pcb);
        const tcpwnd_size_t room = tcp_sndbuf(pcb);
        nsock* self = k;
        auto moved = [self, pcb, queued, room] {
            return self->tcp != pcb || tcp_sndqueuelen(pcb) < queued || tcp_sndbuf(pcb) > room;
        };
        if (dont_wait(k, flags)) {
            if (!ready_after_one_step(moved)) return fail(k, EWOULDBLOCK);
            continue;
        }
        if (!wait_until(patience_ms(k), moved)) {
            if (sent) break;
            return fail(k, k->snd_timeo ? EWOULDBLOCK : ETIMEDOUT);
        }
    }
    if (k->tcp) tcp_output(k->tcp);
    return sent;
}

int tcp_recv_bytes(nsock* k, unsigned char* msg, int len, int flags) {
    nsock* self = k;
    // An ended or failed connection counts as readable too; otherwise a reader would sit out its
    // time-out, or wait for ever, on a line that can bring nothing more.
    auto readable = [self] { return self->rx || (self->pub.so_state & SS_CANTRCVMORE) || !self->tcp; };
    if (!readable()) {
        if (dont_wait(k, flags) && !ready_after_one_step(readable)) return fail(k, EWOULDBLOCK);
        if (!wait_until(k->rcv_timeo, readable)) return fail(k, EWOULDBLOCK);
    }
    // Queued bytes go first, so data that came before a close or a reset is still delivered. With
    // none left, an orderly end gives 0 and a failed connection its error.
    if (!k->rx) {
        if (k->pub.so_state & SS_CANTRCVMORE && (!k->pub.so_error || k->pub.so_error == ENOTCONN)) return 0;
        return fail(k, k->pub.so_error ? k->pub.so_error : ENOTCONN);
    }
    u16_t n = pbuf_copy_partial(k->rx, msg, (u16_t)(len > 0xffff ? 0xffff : len), 0);
    if (!(flags & MSG_PEEK)) {
        // Drops the n bytes just copied from the front of the chain, freeing emptied pbufs, and
        // gives null when nothing is left. A peek skips this and the window update, so the next
        // read sees the same bytes.
        k->rx = pbuf_free_header(k->rx, n);
        if (k->tcp) reopen_window(k->tcp, n);
    }
    return n;
}

/* ---- UDP data ----------------------------------------------------------- */

int udp_send_bytes(nsock* k, const unsigned char* msg, int len, uint32_t addr, uint16_t port) {
    if (len < 0 || len > kMaxDatagramBytes) return fail(k, EMSGSIZE);
    int rc = nstack_link_wait_up();
    if (rc) return fail(k, rc);
    struct pbuf* p = pbuf_alloc(PBUF_TRANSPORT, (u16_t)len, PBUF_RAM);
    if (!p) return fail(k, ENOBUFS);
    pbuf_take(p, msg, (u16_t)len);
    ip_addr_t to;
    ip4_addr_set_u32(&to, addr);
    err_t e = udp_sendto(k->udp, p, &to, port);
    // udp_sendto does not take over the caller's reference, so the pbuf is freed here whether the
    // send worked or not.
    pbuf_free(p);
    return e == ERR_OK ? len : fail(k, error_of(e));
}

int udp_recv_bytes(nsock* k, unsigned char* msg, int len, int flags, struct sockaddr_in* from) {
    nsock* self = k;
    auto ready = [self] { return self->dg_count > 0; };
    if (!ready()) {
        if (dont_wait(k, flags) && !ready_after_one_step(ready)) return fail(k, EWOULDBLOCK);
        if (!wait_until(k->rcv_timeo, ready)) return fail(k, EWOULDBLOCK);
    }
    // A reference into the ring, so the sender's address must be copied out before the entry is
    // released below.
    datagram& d = k->dg[k->dg_head];
    /* A datagram larger than the buffer is cut, the rest discarded. */
    u16_t n = pbuf_copy_partial(d.p, msg, (u16_t)(len > 0xffff ? 0xffff : len), 0);
    if (from) fill_addr(from, d.addr, d.port);
    if (!(flags & MSG_PEEK)) {
        pbuf_free(d.p);
        k->dg_head = (k->dg_head + 1) % kMaxDatagrams;
        --k->dg_count;
    }
    return n;
}

// For a stream this is the whole unread chain; for UDP it is the oldest datagram alone, which is
// what one read can return.
int waiting_bytes(nsock* k) {
    if (k->tcp || k->rx) return k->rx ? k->rx->tot_len : 0;
    return k->dg_count ? k->dg[k->dg_head].p->tot_len : 0;
}

/* ---- Name resolution ---------------------------------------------------- */

struct dns_wait {
    // The number travels through lwIP as the callback argument and is compared in on_dns. There is
    // one record, so it follows one query at a time.
    unsigned generation; /* a late answer to an abandoned query is ignored */
    bool done;
    bool found;
    uint32_t addr;
};
dns_wait s_dns;

void on_dns(const char*, const ip_addr_t* addr, void* arg) {
    if ((unsigned)(uintptr_t)arg != s_dns.generation) return;
    s_dns.done = true;
    // lwIP reports a failed lookup with a null address. done is set in both cases, so the waiter
    // wakes and then looks at found.
    s_dns.found = addr != nullptr;
    if (addr) s_dns.addr = ip4_addr_get_u32(addr);
    ++nstack_activity;
}

/* Configured servers fill the slots the peer did not; false when no slot
   names a server at all. */
bool sync_dns_servers(void) {
    bool any = false;
    for (int i = 0; i < DNS_MAX_SERVERS; ++i) {
        const ip_addr_t* cur = dns_getserver((u8_t)i);
        if (i < MAXDNSSERVERS && dns_servers[i] && ip4_addr_isany_val(*cur)) {
            ip_addr_t a;
            ip4_addr_set_u32(&a, dns_servers[i]);
            dns_setserver((u8_t)i, &a);
        }
        any = any || !ip4_addr_isany_val(*dns_getserver((u8_t)i));
    }
    return any;
}

struct host_record {
    char name[DNS_MAX_NAME_LENGTH + 1];
    char* aliases[1];
    uint32_t addr;
    char* addr_list[2];
};
// The hostent from fill_host points into this one record, so the next successful lookup overwrites
// the earlier result. A caller that needs it longer must copy it.
host_record s_host;

int fill_host(const char* name, uint32_t addr, struct hostent* out) {
    size_t n = nstack_strnlen(name, DNS_MAX_NAME_LENGTH);
    memcpy(s_host.name, name, n);
    s_host.name[n] = 0;
    s_host.aliases[0] = nullptr;
    s_host.addr = addr;
    s_host.addr_list[0] = (char*)&s_host.addr;
    s_host.addr_list[1] = nullptr;
    out->h_name = s_host.name;
    out->h_aliases = s_host.aliases;
    out->h_addrtype = AF_INET;
    out->h_length = 4;
    out->h_addr_list = s_host.addr_list;
    return 0;
}

}  // namespace

// Ends the TCP connections that are open or being made and gives them the cause of the link's
// failure. UDP sockets and unconnected TCP sockets are skipped and can be used again once the link
// is back.
extern "C" void nstack_sockets_link_down(int error) {
    for (nsock& k : s_socks) {
        if (!k.used || !k.tcp || !(k.pub.so_state & (SS_ISCONNECTED | SS_ISCONNECTING))) continue;
        struct tcp_pcb* pcb = k.tcp;
        // The error callback is removed before the abort. Otherwise tcp_abort would run
        // on_tcp_err, which chooses an error of its own, such as ETIMEDOUT for a socket still
        // connecting.
        tcp_err(pcb, nullptr);
        tcp_arg(pcb, nullptr);
        k.tcp = nullptr;
        tcp_abort(pcb);
        k.pub.so_state &= ~(SS_ISCONNECTED | SS_ISCONNECTING);
        k.pub.so_state |= SS_CANTRCVMORE | SS_CANTSENDMORE;
        k.pub.so_error = error;
        ++nstack_activity;
    }
}

/* SYNs of connects made right after the link came up go out again soon;
   those early repeats do not count against lwIP's SYN limit. */
void pace_syn(struct tcp_pcb* pcb) {
    if (!pcb || pcb->state != SYN_SENT) return;
    if (nstack_link_age_ms() < kSynSettleMs) {
        pcb->rto = kSynEarlyRto;
        pcb->nrtx = 0;
    } else if (pcb->rto < kSynRto) {
        pcb->rto = kSynRto;
    }
}

extern "C" void nstack_sockets_timer(void) {
    for (nsock& k : s_socks)
        if (k.used && k.tcp) pace_syn(k.tcp);
}

/* ---- Addresses -------------------------------------------------------- */

int in_reshost(char* host, ip_addr* address, int flags) {
    (void)flags;
    if (!host || !address) return -1;
    uint32_t parts[4];
    const char* p = host;
    for (int i = 0; i < 4; ++i) {
        if (*p < '0' || *p > '9') return -1;
        uint32_t v = 0;
        int digits = 0;
        for (; *p >= '0' && *p <= '9'; ++p) {
            v = v * 10 + (uint32_t)(*p - '0');
            // Checking at every digit keeps v small, so it cannot overflow on a long run of
            // digits. A part such as "0001" is refused at its fourth digit.
            if (++digits > 3 || v > 255) return -1;
        }
        parts[i] = v;
        if (i < 3 && *p++ != '.') return -1;
    }
    if (*p) return -1;
    *address = htonl((parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8) | parts[3]);
    return 0;
}

/* ---- Socket calls ----------------------------------------------------- */

struct socket* so_lookup(int s) {
    nsock* k = get(s);
    return k ? &k->pub : nullptr;
}

// Does not clear the error, unlike SO_ERROR. A successful send or receive leaves the old value
// standing, so it means something just after a call has failed.
int t_errno(int s) {
    nsock* k = get(s);
    return k ? k->pub.so_error : s_last_error;
}

int t_socket(int family, int type, int protocol) {
    if (family != AF_INET) return fail(nullptr, EAFNOSUPPORT);
    if (type == SOCK_STREAM ? (protocol && protocol != IPPROTO_TCP)
                            : type != SOCK_DGRAM || (protocol && protocol != IPPROTO_UDP))
        return fail(nullptr, EOPNOTSUPP);
    int s = 0;
    // Picks the lowest free slot, so a handle may be given out again soon after it was closed.
    for (int i = 0; i < kMaxSockets && !s; ++i)
        if (!s_socks[i].used) s = i + 1;
    if (!s) return fail(nullptr, ENOBUFS);
    nsock* k = &s_socks[s - 1];
    memset(k, 0, sizeof *k);
    k->pub.so_type = type;
    if (type == SOCK_STREAM) {
        k->tcp = tcp_new();
        if (!k->tcp) return fail(nullptr, ENOBUFS);
        apply_windows(k->tcp);
        // The slot's address is what the callbacks receive as arg. It stays valid because s_socks
        // is static and t_socketclose detaches the pcb before it clears the slot.
        tcp_arg(k->tcp, k);
        tcp_recv(k->tcp, on_tcp_recv);
        tcp_sent(k->tcp, on_tcp_sent);
        tcp_err(k->tcp, on_tcp_err);
    } else {
        k->udp = udp_new();
        if (!k->udp) return fail(nullptr, ENOBUFS);
        udp_recv(k->udp, on_udp_recv, k);
    }
    // Set last, so that a failed pcb allocation above leaves the slot free.
    k->used = true;
    return s;
}

int t_connect(int s, struct sockaddr_in* addr) {
    nsock* k = get(s);
    if (!k) return fail(nullptr, EINVAL);
    if (!addr || addr->sin_family != AF_INET) return fail(k, addr ? EAFNOSUPPORT : EINVAL);
    if (k->udp) {
        k->peer_addr = addr->sin_addr.s_addr;
        k->peer_port = ntohs(addr->sin_port);
        k->pub.so_state |= SS_ISCONNECTED;
        return 0;
    }
    if (k->pub.so_state & SS_ISCONNECTED) return fail(k, EISCONN);
    if (k->pub.so_state & SS_ISCONNECTING) return fail(k, EALREADY);
    if (!k->tcp) return fail(k, EINVAL);
    int rc = nstack_link_wait_up();
    if (rc) return fail(k, rc);
    ip_addr_t to;
    ip4_addr_set_u32(&to, addr->sin_addr.s_addr);
    k->pub.so_error = 0;
    err_t e = tcp_connect(k->tcp, &to, ntohs(addr->sin_port), on_tcp_connected);
    if (e != ERR_OK) return fail(k, error_of(e));
    k->pub.so_state |= SS_ISCONNECTING;
    pace_syn(k->tcp);
    if (k->nonblock) return fail(k, EINPROGRESS);
    nsock* self = k;
    bool done = wait_until(patience_ms(k), [self] { return !(self->pub.so_state & SS_ISCONNECTING); });
    if (!done) {
        if (k->tcp) tcp_abort(k->tcp); /* on_tcp_err forgets the pcb */
        return fail(k, ETIMEDOUT);
    }
    return k->pub.so_state & SS_ISCONNECTED ? 0 : fail(k, k->pub.so_error ? k->pub.so_error : ECONNREFUSED);
}

int t_send(int s, unsigned char* msg, int len, int flags) {
    nsock* k = get(s);
    if (!k) return fail(nullptr, EINVAL);
    if (!msg || len < 0) return fail(k, EINVAL);
    if (k->udp) {
        if (!(k->pub.so_state & SS_ISCONNECTED)) return fail(k, EDESTADDRREQ);
        return udp_send_bytes(k, msg, len, k->peer_addr, k->peer_port);
    }
    return tcp_send_bytes(k, msg, len, flags);
}

int t_sendto(int s, unsigned char* msg, int len, int flags, struct sockaddr_in* to) {
    nsock* k = get(s);
    if (!k) return fail(nullptr, EINVAL);
    // A stream socket ignores the address, and a UDP socket without one uses the peer set by
    // t_connect, or fails with EDESTADDRREQ if there is none.
    if (!k->udp || !to) return t_send(s, msg, len, flags);
    if (!msg) return fail(k, EINVAL);
    if (to->sin_family != AF_INET) return fail(k, EAFNOSUPPORT);
    return udp_send_bytes(k, msg, len, to->sin_addr.s_addr, ntohs(to->sin_port));
}

int t_recv(int s, unsigned char* msg, int len, int flags) { return t_recvfrom(s, msg, len, flags, nullptr); }

int t_recvfrom(int s, unsigned char* msg, int len, int flags, struct sockaddr_in* from) {
    nsock* k = get(s);
    if (!k) return fail(nullptr, EINVAL);
    if (!msg || len < 0) return fail(k, EINVAL);
    // Returns before any wait and takes no datagram from the queue. On a stream, a 0 for a
    // non-zero len means the peer has finished.
    if (len == 0) return 0;
    if (k->udp) return udp_recv_bytes(k, msg, len, flags, from);
    // A stream that was never connected has nothing to wait for, and without this test a blocking
    // read could hang. SS_CANTRCVMORE passes, so that tcp_recv_bytes can report the end or the
    // error.
    if (!k->rx && !(k->pub.so_state & (SS_ISCONNECTED | SS_ISCONNECTING | SS_CANTRCVMORE)))
        return fail(k, ENOTCONN);
    int n = tcp_recv_bytes(k, msg, len, flags);
    if (n >= 0 && from && k->tcp) fill_addr(from, ip4_addr_get_u32(&k->tcp->remote_ip), k->tcp->remote_port);
    return n;
}

int t_socketclose(int s) {
    nsock* k = get(s);
    if (!k) return fail(nullptr, EINVAL);
    // Order matters: the pcbs are detached first so that no callback can queue more, then the
    // queues are freed, then the slot is cleared, which also drops used and frees the handle.
    detach_tcp(k);
    if (k->udp) udp_remove(k->udp);
    k->udp = nullptr;
    drop_queues(k);
    memset(k, 0, sizeof *k);
    return 0;
}

int t_shutdown(int s, int how) {
    nsock* k = get(s);
    if (!k) return fail(nullptr, EINVAL);
    if (how < 0 || how > 2) return fail(k, EINVAL);
    // how is 0 for receiving, 1 for sending, 2 for both. lwIP is asked to close the sending side
    // alone; the receiving side is just marked in so_state, and bytes already queued can still be
    // read.
    int rx = how != 1, tx = how != 0;
    if (k->tcp && (k->pub.so_state & SS_ISCONNECTED)) tcp_shutdown(k->tcp, 0, tx);
    if (rx) k->pub.so_state |= SS_CANTRCVMORE;
    if (tx) k->pub.so_state |= SS_CANTSENDMORE;
    return 0;
}

int t_getpeername(int s, struct sockaddr_in* addr) {
    nsock* k = get(s);
    if (!k) return fail(nullptr, EINVAL);
    if (!addr) return fail(k, EINVAL);
    if (!(k->pub.so_state & SS_ISCONNECTED)) return fail(k, ENOTCONN);
    if (k->udp)
        fill_addr(addr, k->peer_addr, k->peer_port);
    else if (k->tcp)
        fill_addr(addr, ip4_addr_get_u32(&k->tcp->remote_ip), k->tcp->remote_port);
    else
        return fail(k, ENOTCONN);
    return 0;
}

int t_getsockname(int s, struct sockaddr_in* addr) {
    nsock* k = get(s);
    if (!k) return fail(nullptr, EINVAL);
    if (!addr) return fail(k, EINVAL);
    uint32_t ip = 0;
    uint16_t port = 0;
    if (k->tcp) {
        ip = ip4_addr_get_u32(&k->tcp->local_ip);
        port = k->tcp->local_port;
    } else if (k->udp) {
        ip = ip4_addr_get_u32(&k->udp->local_ip);
        port = k->udp->local_port;
    }
    // lwIP keeps a zero local address until the socket is bound or connected; the interface's own
    // address is given in its place.
    fill_addr(addr, ip ? ip : local_addr(), port);
    return 0;
}

int t_getsockopt(int s, int optname, void* optval) {
    nsock* k = get(s);
    if (!k) return fail(nullptr, EINVAL);
    if (!optval) return fail(k, EINVAL);
    int* v = (int*)optval;
    switch (optname) {
    // Reading the error clears it, so a second read gives 0 until something else fails.
    case SO_ERROR: *v = k->pub.so_error; k->pub.so_error = 0; return 0;
    case SO_TYPE: *v = k->pub.so_type; return 0;
    case SO_RXDATA: *v = waiting_bytes(k); return 0;
    case SO_NBIO: case SO_NONBLOCK: *v = k->nonblock ? 1 : 0; return 0;
    case SO_RCVTIMEO: *v = (int)k->rcv_timeo; return 0;
    case SO_SNDTIMEO: *v = (int)k->snd_timeo; return 0;
    case SO_SNDBUF: *v = (int)tcp_sendspace; return 0;
    case SO_RCVBUF: *v = (int)tcp_recvspace; return 0;
    case SO_KEEPALIVE: *v = k->tcp && ip_get_option(k->tcp, SOF_KEEPALIVE) ? 1 : 0; return 0;
    case SO_REUSEADDR:
        *v = (k->tcp && ip_get_option(k->tcp, SOF_REUSEADDR)) || (k->udp && ip_get_option(k->udp, SOF_REUSEADDR));
        return 0;
    default: return fail(k, ENOPROTOOPT);
    }
}

int t_setsockopt(int s, int optname, void* optval) {
    nsock* k = get(s);
    if (!k) return fail(nullptr, EINVAL);
    /* The blocking switches take no value; the others an int. */
    if (optname == SO_NBIO || optname == SO_NONBLOCK) {
        k->nonblock = true;
        return 0;
    }
    if (optname == SO_BIO) {
        k->nonblock = false;
        return 0;
    }
    if (!optval) return fail(k, EINVAL);
    int v = *(const int*)optval;
    switch (optname) {
    // Milliseconds; zero and negative values both come to 0, which waits for ever.
    case SO_RCVTIMEO: k->rcv_timeo = v > 0 ? (uint32_t)v : 0; return 0;
    case SO_SNDTIMEO: k->snd_timeo = v > 0 ? (uint32_t)v : 0; return 0;
    case SO_KEEPALIVE:
        if (!k->tcp) return fail(k, ENOPROTOOPT);
        if (v) ip_set_option(k->tcp, SOF_KEEPALIVE); else ip_reset_option(k->tcp, SOF_KEEPALIVE);
        return 0;
    case SO_REUSEADDR:
        if (k->tcp) { if (v) ip_set_option(k->tcp, SOF_REUSEADDR); else ip_reset_option(k->tcp, SOF_REUSEADDR); }
        if (k->udp) { if (v) ip_set_option(k->udp, SOF_REUSEADDR); else ip_reset_option(k->udp, SOF_REUSEADDR); }
        return 0;
    case SO_LINGER: return 0;
    default: return fail(k, ENOPROTOOPT);
    }
}

int t_gethostbyname(char* name, struct hostent* out) {
    if (!name || !out || !name[0] || nstack_strnlen(name, DNS_MAX_NAME_LENGTH + 1) > DNS_MAX_NAME_LENGTH)
        return fail(nullptr, EINVAL);
    ip_addr num = 0;
    if (in_reshost(name, &num, 3) == 0) return fill_host(name, num, out);
    int rc = nstack_link_wait_up();
    if (rc) return fail(nullptr, rc);
    if (!sync_dns_servers()) return fail(nullptr, EADDRNOTAVAIL);
    const unsigned replies = yxlwip_dns_replies();
    ++s_dns.generation;
    s_dns.done = false;
    s_dns.found = false;
    ip_addr_t addr;
    err_t e = dns_gethostbyname(name, &addr, on_dns, (void*)(uintptr_t)s_dns.generation);
    if (e == ERR_OK) return fill_host(name, ip4_addr_get_u32(&addr), out);
    if (e != ERR_INPROGRESS) return fail(nullptr, error_of(e));
    if (!wait_until(kDnsTimeoutMs, [] { return s_dns.done; })) {
        ++s_dns.generation;
        return fail(nullptr, ETIMEDOUT);
    }
    /* lwIP ends a lookup without an address the same way for "no such
       name" and for a server that never answered: only the replies tell. */
    if (!s_dns.found) return fail(nullptr, yxlwip_dns_replies() != replies ? EADDRNOTAVAIL : ETIMEDOUT);
    return fill_host(name, s_dns.addr, out);
}
