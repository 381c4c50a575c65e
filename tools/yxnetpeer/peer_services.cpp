// yxnetpeer's services on the PPP link: TCP and UDP echo on one port, and
// a DNS server on port 53 (answers from peer_dns.cpp).
#include <cstring>

#include "lwip/pbuf.h"
#include "lwip/tcp.h"
#include "lwip/udp.h"
#include "peer.h"

namespace {

// ---- TCP echo -------------------------------------------------------------

// What a connection received and could not yet send back.
struct echo_conn {
    // A pbuf chain this connection owns, null when all is echoed; its bytes are not yet reported
    // to tcp_recved, so a console that stops reading its echo finds the receive window closing.
    struct pbuf* pending;
};

// Runs on new data and again on each acknowledgement, so whatever stays pending when the send
// buffer fills goes out later.
void echo_flush(struct tcp_pcb* pcb, echo_conn* c) {
    while (c->pending) {
        struct pbuf* p = c->pending;
        u16_t room = tcp_sndbuf(pcb);
        if (room == 0) break;
        // With 1000 bytes in the first pbuf and room for 600, this sends 600 and the next pass
        // takes the other 400 if room remains.
        u16_t n = p->len < room ? p->len : room;
        // The copy flag lets the pbuf be released right after.
        if (tcp_write(pcb, p->payload, n, TCP_WRITE_FLAG_COPY) != ERR_OK) break;
        tcp_recved(pcb, n);
        c->pending = pbuf_free_header(p, n);
    }
    tcp_output(pcb);
}

void echo_close(struct tcp_pcb* pcb, echo_conn* c) {
    // Callbacks come off before c is deleted: tcp_abort would otherwise call echo_err, which frees
    // c again.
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
    // A null pbuf means the console closed its side.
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

// lwIP has already freed the pcb when it calls this, so only our own state is left to release.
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
    // Flattens a possibly chained pbuf and cuts a query at 512 bytes.
    int qlen = pbuf_copy_partial(p, q, sizeof q, 0);
    pbuf_free(p);
    if (g_peer.dns_silent) return;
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

} // namespace

bool peer_services_start() {
    struct tcp_pcb* t = tcp_new();
    if (!t || tcp_bind(t, IP_ADDR_ANY, (u16_t)g_peer.echo_port) != ERR_OK) return false;
    // tcp_listen frees the pcb it is given and returns a smaller one, so t must be replaced.
    t = tcp_listen(t);
    if (!t) return false;
    tcp_accept(t, echo_accept);
    return bind_udp((u16_t)g_peer.echo_port, udp_echo) && bind_udp(53, dns_recv);
}
