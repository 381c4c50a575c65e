// yxnetpeer's services on the PPP link: TCP and UDP echo on one port, and
// a DNS server on port 53 that answers A queries for the names given on the
// command line (NXDOMAIN for anything else).
#include <cctype>
#include <cstring>

#include "lwip/pbuf.h"
#include "lwip/tcp.h"
#include "lwip/udp.h"
#include "peer.h"

namespace {

// ---- TCP echo -------------------------------------------------------------

// What a connection received and could not yet send back.
struct echo_conn {
    struct pbuf* pending;
};

void echo_flush(struct tcp_pcb* pcb, echo_conn* c) {
    while (c->pending) {
        struct pbuf* p = c->pending;
        u16_t room = tcp_sndbuf(pcb);
        if (room == 0) break;
        u16_t n = p->len < room ? p->len : room;
        if (tcp_write(pcb, p->payload, n, TCP_WRITE_FLAG_COPY) != ERR_OK) break;
        tcp_recved(pcb, n);
        c->pending = pbuf_free_header(p, n);
    }
    tcp_output(pcb);
}

void echo_close(struct tcp_pcb* pcb, echo_conn* c) {
    tcp_arg(pcb, nullptr);
    tcp_recv(pcb, nullptr);
    tcp_sent(pcb, nullptr);
    tcp_err(pcb, nullptr);
    if (c->pending) pbuf_free(c->pending);
    delete c;
    if (tcp_close(pcb) != ERR_OK) tcp_abort(pcb);
}

err_t echo_recv(void* arg, struct tcp_pcb* pcb, struct pbuf* p, err_t) {
    echo_conn* c = (echo_conn*)arg;
    if (!p) {
        echo_close(pcb, c);
        return ERR_OK;
    }
    if (c->pending)
        pbuf_cat(c->pending, p);
    else
        c->pending = p;
    echo_flush(pcb, c);
    return ERR_OK;
}

err_t echo_sent(void* arg, struct tcp_pcb* pcb, u16_t) {
    echo_flush(pcb, (echo_conn*)arg);
    return ERR_OK;
}

void echo_err(void* arg, err_t) {
    echo_conn* c = (echo_conn*)arg;
    if (c->pending) pbuf_free(c->pending);
    delete c;
}

err_t echo_accept(void*, struct tcp_pcb* pcb, err_t err) {
    if (err != ERR_OK || !pcb) return ERR_VAL;
    echo_conn* c = new echo_conn{nullptr};
    tcp_arg(pcb, c);
    tcp_recv(pcb, echo_recv);
    tcp_sent(pcb, echo_sent);
    tcp_err(pcb, echo_err);
    return ERR_OK;
}

// ---- UDP echo and DNS -------------------------------------------------------

void udp_echo(void*, struct udp_pcb* pcb, struct pbuf* p, const ip_addr_t* addr, u16_t port) {
    udp_sendto(pcb, p, addr, port);
    pbuf_free(p);
}

void dns_recv(void*, struct udp_pcb* pcb, struct pbuf* p, const ip_addr_t* addr, u16_t port) {
    unsigned char q[512], a[512];
    int qlen = pbuf_copy_partial(p, q, sizeof q, 0);
    pbuf_free(p);
    int n = peer_dns_answer(q, qlen, a, sizeof a, g_peer.names);
    if (n <= 0) return;
    struct pbuf* r = pbuf_alloc(PBUF_TRANSPORT, (u16_t)n, PBUF_RAM);
    if (!r) return;
    pbuf_take(r, a, (u16_t)n);
    udp_sendto(pcb, r, addr, port);
    pbuf_free(r);
}

bool bind_udp(u16_t port, udp_recv_fn fn) {
    struct udp_pcb* u = udp_new();
    if (!u || udp_bind(u, IP_ADDR_ANY, port) != ERR_OK) return false;
    udp_recv(u, fn, nullptr);
    return true;
}

// ---- DNS message helpers --------------------------------------------------

// Reads the question name at q[pos] into text form (dotted, lower case);
// returns the position after it, or -1 when it is malformed.
int read_name(const unsigned char* q, int qlen, int pos, std::string& name) {
    name.clear();
    for (int labels = 0; labels < 64; ++labels) {
        if (pos >= qlen) return -1;
        int len = q[pos++];
        if (len == 0) return pos;
        if (len > 63 || pos + len > qlen) return -1; // no compression in questions
        if (!name.empty()) name += '.';
        for (int i = 0; i < len; ++i) name += (char)std::tolower(q[pos + i]);
        pos += len;
    }
    return -1;
}

bool same_name(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
    return true;
}

void put16(unsigned char* p, unsigned v) {
    p[0] = (unsigned char)(v >> 8);
    p[1] = (unsigned char)v;
}

} // namespace

int peer_dns_answer(const unsigned char* q, int qlen, unsigned char* out, int cap,
                    const std::vector<PeerName>& names) {
    if (qlen < 12 || (q[2] & 0x80)) return 0;      // short, or itself an answer
    if (((q[4] << 8) | q[5]) != 1) return 0;        // exactly one question
    std::string name;
    int end = read_name(q, qlen, 12, name);
    if (end < 0 || end + 4 > qlen) return 0;
    unsigned qtype = (unsigned)((q[end] << 8) | q[end + 1]);
    int qend = end + 4;
    const PeerName* hit = nullptr;
    for (const PeerName& n : names)
        if (same_name(n.name, name)) hit = &n;
    bool answer = hit && (qtype == 1 || qtype == 255);
    int need = qend + (answer ? 16 : 0);
    if (need > cap) return 0;
    std::memcpy(out, q, (size_t)qend);
    out[2] = (unsigned char)(0x80 | (q[2] & 0x79) | 0x04); // response, authoritative, RD kept
    out[3] = (unsigned char)(0x80 | (hit ? 0 : 3));         // RA; NXDOMAIN when unknown
    put16(out + 6, answer ? 1 : 0);
    put16(out + 8, 0);
    put16(out + 10, 0);
    if (!answer) return qend;
    unsigned char* r = out + qend;
    put16(r, 0xC00C);  // the question's name
    put16(r + 2, 1);   // A
    put16(r + 4, 1);   // IN
    put16(r + 6, 0);
    put16(r + 8, 60);  // TTL 60 s
    put16(r + 10, 4);
    std::memcpy(r + 12, &hit->addr, 4);
    return need;
}

bool peer_services_start() {
    struct tcp_pcb* t = tcp_new();
    if (!t || tcp_bind(t, IP_ADDR_ANY, (u16_t)g_peer.echo_port) != ERR_OK) return false;
    t = tcp_listen(t);
    if (!t) return false;
    tcp_accept(t, echo_accept);
    return bind_udp((u16_t)g_peer.echo_port, udp_echo) && bind_udp(53, dns_recv);
}
