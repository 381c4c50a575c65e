/* The console's PPP unit on lwIP's PPP over serial. Frames go out through
   nstack_ppp_output (the unit's line record); outcomes, phases and the
   authentication questions go back to the stack's own parts. */
#include "lwip/netif.h"
#include "netif/ppp/pppos.h"
#include "netif/ppp/ppp_impl.h"
#include "netif/ppp/fsm.h"
#include "netif/ppp/lcp.h"
#include "nstack_internal.h"
#include "yxlwip_ppp_hooks.h"

namespace {

ppp_pcb* s_pcb;
struct netif s_netif;
bool s_refused_peer; /* our PAP check turned the peer away */
bool s_silent;       /* a session ended by a new start reports nothing */
/* What ended this session's IP without our asking: PPP takes the address
   away (aborting every connection) before its state says why. */
bool s_ip_lost;      /* IP went down since the session's start */
bool s_closing;      /* we asked PPP to end */

/* The netif's link goes down first when IPCP goes down: a peer that ends
   or restarts its negotiation, or our own close. */
void on_link(struct netif* nif) {
    if (!netif_is_link_up(nif) && !s_closing) s_ip_lost = true;
}

u32_t on_output(ppp_pcb*, u8_t* data, u32_t len, void*) {
    nstack_ppp_output(0, data, (int)len);
    return len;
}

/* Which of our credentials the peer refused: the protocol it asked for. */
int auth_failure(ppp_pcb* pcb) {
    return pcb->lcp_hisoptions.neg_chap ? NSPPP_AUTH_CHAP : NSPPP_AUTH_PAP;
}

void on_status(ppp_pcb* pcb, int err, void*) {
    if (s_silent) return;
    int outcome;
    switch (err) {
    case PPPERR_NONE: outcome = NSPPP_UP; break;
    case PPPERR_USER: outcome = NSPPP_CLOSED; break;
    case PPPERR_AUTHFAIL: outcome = s_refused_peer ? NSPPP_PEER_AUTH : auth_failure(pcb); break;
    case PPPERR_ALLOC: outcome = NSPPP_NOMEM; break;
    default: outcome = NSPPP_LOST; break;
    }
    nstack_ppp_status(0, outcome);
}

void on_phase(ppp_pcb*, u8_t phase, void*) {
    if (phase == PPP_PHASE_AUTHENTICATE || phase == PPP_PHASE_NETWORK)
        nstack_ppp_phase(0, phase == PPP_PHASE_NETWORK ? NSPHASE_NETWORK : NSPHASE_LCP_UP);
    else if (phase == PPP_PHASE_DEAD)
        nstack_ppp_phase(0, NSPHASE_DEAD);
}

u8_t auth_types(const nsppp_config* cfg) {
    u8_t t = 0;
    if (cfg->require_pap) t |= PPPAUTHTYPE_PAP;
    if (cfg->require_chap) t |= PPPAUTHTYPE_CHAP;
    return t ? t : (u8_t)PPPAUTHTYPE_ANY;
}

}  // namespace

extern "C" int lwppp_create(int unit) {
    if (unit != 0) return -1;
    if (s_pcb) {
        /* A new network start: a session left from before ends unheard. */
        s_silent = true;
        lwppp_drop(unit);
        s_silent = false;
        return 0;
    }
    s_pcb = pppos_create(&s_netif, on_output, on_status, nullptr);
    if (!s_pcb) return -1;
    ppp_set_notify_phase_callback(s_pcb, on_phase);
    ppp_set_default(s_pcb);
    netif_set_link_callback(&s_netif, on_link);
    return 0;
}

extern "C" int lwppp_open(int unit, const nsppp_config* cfg) {
    if (unit != 0 || !s_pcb) return -1;
    s_refused_peer = false;
    s_ip_lost = false;
    s_closing = false;
    /* lwIP clears a dead peer's mark only when IP comes up again: left
       standing, it would end every new negotiation at once. */
    s_pcb->err_code = PPPERR_NONE;
    ppp_set_auth(s_pcb, auth_types(cfg), cfg->user, cfg->pap_password);
    ppp_set_auth_required(s_pcb, cfg->require_pap || cfg->require_chap);
    ppp_set_usepeerdns(s_pcb, cfg->use_peer_dns ? 1 : 0);
    ip4_addr_t ours;
    ip4_addr_set_u32(&ours, cfg->our_ip);
    ppp_set_ipcp_ouraddr(s_pcb, &ours);
    s_pcb->settings.lcp_echo_interval = (u8_t)(cfg->echo_interval > 255 ? 255 : cfg->echo_interval);
    s_pcb->settings.lcp_echo_fails = (u8_t)(cfg->echo_fails > 255 ? 255 : cfg->echo_fails);
    return ppp_connect(s_pcb, 0) == ERR_OK ? 0 : -1;
}

extern "C" void lwppp_input(int unit, const unsigned char* data, int len) {
    if (unit == 0 && s_pcb && len > 0) yxlwip_pppos_input(s_pcb, data, len);
}

extern "C" void lwppp_close(int unit) {
    if (unit != 0 || !s_pcb) return;
    s_closing = true;
    ppp_close(s_pcb, 0);
}

extern "C" int lwppp_drop(int unit) {
    if (unit != 0 || !s_pcb || s_pcb->phase == PPP_PHASE_DEAD) return 0;
    /* As on a lost carrier in any phase: LCP goes down without a terminate
       exchange and the status callback reports the end before this returns. */
    if (s_pcb->err_code == PPPERR_NONE || s_pcb->err_code == PPPERR_USER) s_pcb->err_code = PPPERR_CONNECT;
    s_closing = true;
    link_terminated(s_pcb);
    return 1;
}

extern "C" int lwppp_ending(int unit) {
    if (unit != 0 || !s_pcb || s_pcb->phase == PPP_PHASE_DEAD) return NSEND_NONE;
    /* A Terminate-Request from the peer leaves an open LCP stopping; our own
       close goes through closing instead. */
    if (s_pcb->lcp_fsm.state == PPP_FSM_STOPPING) return NSEND_PEER_TERMINATED;
    if (s_pcb->err_code == PPPERR_PEERDEAD) return NSEND_PEER_SILENT;
    /* IP went away and nobody asked: the peer restarted its negotiation (a
       pppd started again on the same line sends a new Configure-Request). */
    if (s_ip_lost) return NSEND_PEER_RESTARTED;
    return NSEND_NONE;
}

extern "C" int lwppp_lcp_state(int unit) { return unit == 0 && s_pcb ? s_pcb->lcp_fsm.state : 0; }

extern "C" uint32_t lwppp_local_ip(int unit) {
    return unit == 0 && s_pcb ? ip4_addr_get_u32(netif_ip4_addr(&s_netif)) : 0;
}

extern "C" uint32_t lwppp_peer_ip(int unit) {
    return unit == 0 && s_pcb ? ip4_addr_get_u32(netif_ip4_gw(&s_netif)) : 0;
}

/* ---- Authentication hooks ------------------------------------------------ */

extern "C" int yxppp_get_secret(ppp_pcb*, const char* client, const char*, char* secret, int* secret_len,
                                int am_server) {
    if (am_server) return nstack_user_secret(client, (unsigned char*)secret, secret_len);
    return nstack_ppp_secret(0, (unsigned char*)secret, secret_len);
}

extern "C" int yxppp_check_passwd(ppp_pcb*, char* auser, int userlen, char* apasswd, int passwdlen,
                                  const char** msg, int* msglen) {
    int ok = nstack_ppp_check(0, auser, userlen, apasswd, passwdlen, msg, msglen);
    if (!ok) s_refused_peer = true;
    return ok;
}
