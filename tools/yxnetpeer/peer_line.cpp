// yxnetpeer's PPP unit: lwIP's PPP over serial in server mode. It asks the
// console to authenticate with the configured protocol, checks the answer
// against the command-line credentials and assigns the console's address
// and DNS server.
#include <cstring>

#include "lwip/netif.h"
#include "netif/ppp/pppos.h"
#include "netif/ppp/ppp_impl.h"
#include "peer.h"
#include "yxlwip_ppp_hooks.h"

namespace {

ppp_pcb* s_pcb;
struct netif s_netif;
bool s_dead = true;

u32_t on_output(ppp_pcb*, u8_t* data, u32_t len, void*) {
    peer_line_write(data, (int)len);
    return len;
}

void on_status(ppp_pcb*, int err, void*) {
    if (err == PPPERR_NONE) {
        char text[16];
        ip4addr_ntoa_r(netif_ip4_gw(&s_netif), text, sizeof text);
        peer_log("PPP up, console at %s", text);
        return;
    }
    peer_log("PPP session ended (%d)", err);
    s_dead = true;
}

const PeerCredential* find_user(const char* name, int len) {
    for (const PeerCredential& c : g_peer.users)
        if ((int)c.user.size() == len && std::memcmp(c.user.data(), name, (size_t)len) == 0) return &c;
    return nullptr;
}

u8_t auth_type() {
    if (g_peer.auth == "chap") return PPPAUTHTYPE_CHAP;
    if (g_peer.auth == "pap") return PPPAUTHTYPE_PAP;
    return PPPAUTHTYPE_NONE;
}

} // namespace

bool peer_ppp_start() {
    if (!s_pcb) {
        s_pcb = pppos_create(&s_netif, on_output, on_status, nullptr);
        if (!s_pcb) return false;
    }
    // Asked for at every negotiation: the console sends no larger packet.
    if (g_peer.mru) s_pcb->lcp_wantoptions.mru = (u16_t)g_peer.mru;
    ip4_addr_t a;
    ip4_addr_set_u32(&a, g_peer.local);
    ppp_set_ipcp_ouraddr(s_pcb, &a);
    ppp_set_ipcp_dnsaddr(s_pcb, 0, &a);
    ip4_addr_set_u32(&a, g_peer.remote);
    ppp_set_ipcp_hisaddr(s_pcb, &a);
    // Our name in CHAP challenges; no password of our own.
    ppp_set_auth(s_pcb, auth_type(), "yxnetpeer", "");
    ppp_set_auth_required(s_pcb, auth_type() != PPPAUTHTYPE_NONE);
    s_dead = false;
    return ppp_listen(s_pcb) == ERR_OK;
}

void peer_ppp_input(const unsigned char* data, int len) {
    if (s_pcb && len > 0) yxlwip_pppos_input(s_pcb, data, len);
}

// Ends the session at once in whatever phase, as a modem dropping the
// carrier does: no terminate exchange, so the next session can start now.
void peer_ppp_close() {
    if (!s_pcb || s_pcb->phase == PPP_PHASE_DEAD) return;
    s_pcb->err_code = PPPERR_USER;
    link_terminated(s_pcb);
}

bool peer_ppp_dead() { return s_dead; }

extern "C" int yxppp_get_secret(ppp_pcb*, const char* client, const char*, char* secret, int* secret_len,
                                int am_server) {
    if (!am_server || !client) return 0;
    const PeerCredential* c = find_user(client, (int)std::strlen(client));
    if (!c || c->password.size() >= MAXSECRETLEN) return 0;
    std::memcpy(secret, c->password.data(), c->password.size());
    *secret_len = (int)c->password.size();
    return 1;
}

extern "C" int yxppp_check_passwd(ppp_pcb*, char* auser, int userlen, char* apasswd, int passwdlen,
                                  const char** msg, int* msglen) {
    const PeerCredential* c = find_user(auser, userlen);
    bool ok = c && (int)c->password.size() == passwdlen &&
              std::memcmp(c->password.data(), apasswd, (size_t)passwdlen) == 0;
    std::string who(auser, (size_t)(userlen > 0 ? userlen : 0));
    peer_log("PAP %s for user '%s'", ok ? "accepted" : "refused", who.c_str());
    *msg = ok ? "Login ok" : "Login incorrect";
    *msglen = (int)std::strlen(*msg);
    return ok ? 1 : 0;
}
