/* The console's dial-up link: the modem dialler (AT commands over the
   serial port), the PPP unit's line, and the supervision that brings the
   link up when a socket needs it, watches its time-outs and reports each
   step to the application's deliver_state.

   Link:  DOWN -> DIALING -> NEGOTIATING -> UP -> CLOSING -> DOWN
   An empty dial number means a direct serial line: no modem dialogue.

   The link ends at once, without waiting for PPP's terminate exchange,
   when the port reports the line lost, when the peer sends a
   Terminate-Request or starts its negotiation again (a restarted pppd),
   when LCP echoes go unanswered and when negotiation outlasts the PPP
   time-out: sockets fail and the next call dials again.
   A modem is then hung up the Hayes way (guard time, "+++", guard time,
   "ATH") while the link already counts as down. */
#include <stdint.h>
#include <string.h>

#include "nstack_internal.h"
#include "yxconfig.h"
#include "yxfw_net.h"
#include "yxos.h"

struct com_line ppp_lines[MAXNETS];
struct ppp_unit ppp_softc[MAXNETS];
struct net* ppp_iface_map[MAXNETS];
int ppp_keepalive;
int ppp_keepalive_fails;
char* ppp_hostname;
int ppp_client_tmo;
char* pap_user;
char* pap_password;
int PPPDEBUG;
struct fsm_state lcp_fsm[MAXNETS];
int d_state;
int modem_unit;
int in_dialcheck;
unsigned nstack_activity;

namespace {

/* Stack defaults where the parameters give none. */
const int kDefaultPppTimeoutS = 30;
const int kDefaultLineTimeoutS = 30;
const int kMaxPollBytes = 4096;
/* A port that takes no byte for this long is treated as a dead line. */
const uint32_t kSendStallMs = 1000;
const unsigned kQuietStepsBeforeSleep = 200;
/* Hayes escape: silence, "+++", silence, then the modem takes commands. */
const uint32_t kGuardMs = 1100;
/* LCP's terminate exchange (two requests, three seconds apart) ends
   before this; past it the link is taken down whatever PPP says. */
const int kCloseTimeoutS = 8;

enum dial_step { STEP_NONE, STEP_INIT, STEP_DIAL };
enum hangup_step { HANG_NONE, HANG_GUARD_BEFORE, HANG_GUARD_AFTER };

struct link_state {
    int state;
    int error;          /* socket error number of the last failure */
    dial_step step;
    uint32_t deadline;  /* of the current dial step or negotiation */
    bool lcp_reported;
    bool opening_flag;  /* the next PPP frame must start with a flag */
    int drop_error;     /* error of a link ended at once, 0 otherwise */
    uint32_t up_at;     /* when IP came up */
    hangup_step hangup;
    uint32_t hangup_at;
    char reply[64];     /* modem reply line being collected */
    unsigned reply_len;
    unsigned char in[256]; /* PPP bytes waiting for lwIP */
    int in_len;
};

link_state s_link;

void notify(int event) {
    if (yx_inet_opt.deliver_state) yx_inet_opt.deliver_state((YX_NET_STATE)event);
}

uint32_t seconds_from_now(int s) { return nstack_now_ms() + (uint32_t)s * 1000u; }

bool past(uint32_t deadline) { return (int32_t)(nstack_now_ms() - deadline) >= 0; }

void sync_lcp(int unit) { lcp_fsm[unit].state = lwppp_lcp_state(unit); }

void flush_input(int unit) {
    if (s_link.in_len) {
        lwppp_input(unit, s_link.in, s_link.in_len);
        s_link.in_len = 0;
    }
    sync_lcp(unit);
}

void send_text(int unit, const char* text) {
    for (; *text; ++text) modem_putc(unit, (unsigned char)*text);
}

void link_failed(int error) {
    bool was_up = s_link.state == LINK_UP || s_link.state == LINK_CLOSING;
    s_link.state = LINK_DOWN;
    s_link.error = error;
    s_link.step = STEP_NONE;
    s_link.drop_error = 0;
    if (was_up) nstack_sockets_link_down(error);
}

bool line_lost(int unit) { return uart_lost(unit) != 0; }

/* A modem in data mode hangs up after the escape sequence; a direct line
   or a lost one has nothing to hang up. */
void start_hangup(int unit) {
    if (!netsettings.dial_phone[0] || line_lost(unit)) return;
    s_link.hangup = HANG_GUARD_BEFORE;
    s_link.hangup_at = nstack_now_ms() + kGuardMs;
}

void hangup_step(int unit) {
    if (s_link.hangup == HANG_NONE || !past(s_link.hangup_at)) return;
    if (line_lost(unit)) {
        s_link.hangup = HANG_NONE;
    } else if (s_link.hangup == HANG_GUARD_BEFORE) {
        send_text(unit, "+++");
        s_link.hangup = HANG_GUARD_AFTER;
        s_link.hangup_at = nstack_now_ms() + kGuardMs;
    } else {
        send_text(unit, "ATH\r");
        s_link.hangup = HANG_NONE;
    }
}

/* Ends PPP at once with `error` for the sockets; the status report that
   follows (nstack_ppp_status) takes the link down. */
void drop_link(int unit, int error) {
    s_link.drop_error = error;
    /* Before PPP takes the address away, which would abort them with a
       reason of its own. */
    nstack_sockets_link_down(error);
    if (!lwppp_drop(unit)) nstack_ppp_status(unit, NSPPP_LOST);
}

/* ---- Modem dialogue ------------------------------------------------------- */

void start_dial(int unit) {
    s_link.step = STEP_DIAL;
    s_link.deadline = seconds_from_now(netsettings.line_tmo ? netsettings.line_tmo : kDefaultLineTimeoutS);
    notify(GNS_MDM_DIAL);
    send_text(unit, "ATDT");
    send_text(unit, netsettings.dial_phone);
    send_text(unit, "\r");
}

void line_connected(int unit) {
    d_state = D_CONNECTED;
    s_link.step = STEP_NONE;
    s_link.state = LINK_NEGOTIATING;
    s_link.deadline = seconds_from_now(ppp_client_tmo > 0 ? ppp_client_tmo : kDefaultPppTimeoutS);
    s_link.lcp_reported = false;
    s_link.opening_flag = true;
    if (lcp_lowerup(unit) != 0) {
        d_state = D_IDLE;
        notify(GNS_PPP_QUIT);
        link_failed(ENOBUFS);
    }
}

void start_closing(int unit, int error) {
    s_link.state = LINK_CLOSING;
    if (error) s_link.error = error;
    s_link.deadline = seconds_from_now(kCloseTimeoutS);
    lwppp_close(unit);
}

bool starts_with(const char* s, const char* prefix) { return strncmp(s, prefix, strlen(prefix)) == 0; }

void modem_reply(int unit, const char* reply) {
    if (s_link.step == STEP_INIT && strcmp(reply, "OK") == 0) {
        start_dial(unit);
    } else if (s_link.step == STEP_DIAL && starts_with(reply, "CONNECT")) {
        line_connected(unit);
    } else if (s_link.step != STEP_NONE &&
               (starts_with(reply, "NO CARRIER") || starts_with(reply, "BUSY") || starts_with(reply, "ERROR") ||
                starts_with(reply, "NO DIAL") || starts_with(reply, "NO ANSWER"))) {
        d_state = D_IDLE;
        notify(GNS_MDM_HANGUP);
        link_failed(ECONNREFUSED);
    }
}

void command_byte(int unit, int ch) {
    if (ch == '\r' || ch == '\n') {
        if (s_link.reply_len) {
            s_link.reply[s_link.reply_len] = 0;
            s_link.reply_len = 0;
            modem_reply(unit, s_link.reply);
        }
    } else if (s_link.reply_len < sizeof s_link.reply - 1) {
        s_link.reply[s_link.reply_len++] = (char)ch;
    }
}

}  // namespace

/* ---- PPP glue ------------------------------------------------------------- */

int lcp_lowerup(int unit) {
    if (unit < 0 || unit >= MAXNETS) return -1;
    struct ppp_unit* sc = &ppp_softc[unit];
    nsppp_config cfg;
    cfg.user = pap_user ? pap_user : "";
    cfg.pap_password = pap_password ? pap_password : "";
    cfg.require_pap = sc->require_upap;
    cfg.require_chap = sc->require_chap;
    /* Without a configured server the peer's offer is the only way to
       resolve names. */
    cfg.use_peer_dns = sc->neg_peer_dns_pri || sc->neg_peer_dns_sec || dns_servers[0] == 0;
    cfg.our_ip = sc->default_ip;
    cfg.echo_interval = ppp_keepalive ? ppp_keepalive : YXCFG_NET_LCP_ECHO_INTERVAL;
    cfg.echo_fails = ppp_keepalive_fails ? ppp_keepalive_fails : YXCFG_NET_LCP_ECHO_FAILS;
    int rc = lwppp_open(unit, &cfg);
    sync_lcp(unit);
    return rc;
}

int pppinput(int unit, int byte) {
    if (unit < 0 || unit >= MAXNETS) return -1;
    s_link.in[s_link.in_len++] = (unsigned char)byte;
    if (s_link.in_len == (int)sizeof s_link.in) flush_input(unit);
    return 0;
}

extern "C" void nstack_ppp_output(int unit, const unsigned char* data, int len) {
    struct com_line* line = &ppp_lines[unit];
    if (!line->ln_write || len <= 0) return;
    /* lwIP leaves out the opening flag when its last frame was recent, and
       it does not know that modem commands went over the line since: the
       first frame of a link always starts with one. */
    if (s_link.opening_flag && data[0] != 0x7e) {
        unsigned char flag = 0x7e;
        line->ln_write(unit, &flag, 1);
    }
    s_link.opening_flag = false;
    line->ln_write(unit, (unsigned char*)data, len);
}

extern "C" void nstack_ppp_phase(int unit, int phase) {
    (void)unit;
    if (phase != NSPHASE_DEAD && !s_link.lcp_reported) {
        s_link.lcp_reported = true;
        notify(GNS_LCP_UP);
    }
}

extern "C" void nstack_ppp_status(int unit, int outcome) {
    if (outcome == NSPPP_UP) {
        s_link.state = LINK_UP;
        s_link.error = 0;
        s_link.up_at = nstack_now_ms();
        netstatic[unit].n_ipaddr = lwppp_local_ip(unit);
        netstatic[unit].n_defgw = lwppp_peer_ip(unit);
        netstatic[unit].snmask = 0xffffffffu;
        notify(GNS_IP_UP);
        return;
    }
    int error = s_link.drop_error                                ? s_link.drop_error
                : s_link.state == LINK_CLOSING && s_link.error ? s_link.error
                                                               : ENOTCONN;
    if (outcome == NSPPP_AUTH_PAP || outcome == NSPPP_PEER_AUTH) {
        notify(GNS_ERR_PAP);
        error = ECONNREFUSED;
    } else if (outcome == NSPPP_AUTH_CHAP) {
        notify(GNS_ERR_CHAP);
        error = ECONNREFUSED;
    } else if (outcome == NSPPP_NOMEM) {
        error = ENOBUFS;
    }
    netstatic[unit].n_ipaddr = 0;
    netstatic[unit].n_defgw = 0;
    notify(GNS_PPP_QUIT);
    /* PPP is over: take the modem back to command mode and hang up. */
    if (d_state == D_CONNECTED) start_hangup(unit);
    d_state = D_IDLE;
    notify(GNS_MDM_HANGUP);
    link_failed(error);
}

extern "C" int nstack_ppp_secret(int unit, unsigned char* out, int* len) {
    return get_secret(unit, (unsigned char*)pap_user, nullptr, out, len, 0) ? 1 : 0;
}

extern "C" int nstack_ppp_check(int unit, const char* user, int userlen, const char* pwd, int pwdlen,
                                const char** msg, int* msglen) {
    /* check_passwd terminates both fields in place: hand it copies with
       room for the terminator rather than the peer's packet. */
    unsigned char u[256], p[256];
    if (userlen < 0 || pwdlen < 0 || userlen > 255 || pwdlen > 255) return 0;
    memcpy(u, user, (size_t)userlen);
    memcpy(p, pwd, (size_t)pwdlen);
    unsigned char* text = nullptr;
    int rc = check_passwd(unit, u, userlen, p, pwdlen, &text, msglen);
    memset(p, 0, sizeof p);
    *msg = (const char*)text;
    return rc == 2 ? 1 : 0;
}

/* ---- Modem routines of the line record ------------------------------------ */

int modem_init(int unit) {
    modem_unit = unit;
    d_state = D_IDLE;
    return uart_init(unit);
}

int modem_connect(int unit, struct com_line* line) {
    (void)line;
    if (line_lost(unit)) uart_init(unit); /* the port may find the line again */
    if (line_lost(unit)) {
        s_link.error = ECONNRESET;
        return -1;
    }
    s_link.hangup = HANG_NONE;
    s_link.state = LINK_DIALING;
    s_link.error = 0;
    s_link.reply_len = 0;
    if (!netsettings.dial_phone[0]) {
        line_connected(unit);
        return 0;
    }
    d_state = D_DIALING;
    notify(GNS_MDM_INIT);
    if (netsettings.modem_init[0]) {
        s_link.step = STEP_INIT;
        s_link.deadline = seconds_from_now(netsettings.line_tmo ? netsettings.line_tmo : kDefaultLineTimeoutS);
        send_text(unit, netsettings.modem_init);
        send_text(unit, "\r");
    } else {
        start_dial(unit);
    }
    return 0;
}

int modem_hangup(int unit) {
    if (s_link.state == LINK_NEGOTIATING || s_link.state == LINK_UP) {
        start_closing(unit, 0);
        return 0;
    }
    if (s_link.state == LINK_DIALING) {
        /* Any byte stops a modem that is dialling. */
        send_text(unit, "\rATH\r");
        d_state = D_IDLE;
        notify(GNS_MDM_HANGUP);
        link_failed(ENOTCONN);
    }
    return 0;
}

int modem_putc(int unit, int byte) {
    /* A port that stops taking bytes must not hang the stack: a lost line
       drops the byte at once, a stalled one after a short wait. */
    if (!uart_ready(unit)) {
        uint32_t start = nstack_now_ms();
        for (unsigned tries = 0; !uart_ready(unit); ++tries) {
            if (tries % 64 == 63 && (line_lost(unit) || nstack_now_ms() - start >= kSendStallMs)) return -1;
        }
    }
    uart_putc(unit, byte);
    return 0;
}

int modem_write(int unit, unsigned char* block, int length) {
    for (int i = 0; block && i < length; ++i) modem_putc(unit, block[i]);
    return 0;
}

int modem_speed(int unit) {
    (void)unit;
    return d_state == D_CONNECTED ? yx_comm_opt.baudrate : 0;
}

int modem_lstate(int unit) {
    (void)unit;
    return d_state == D_CONNECTED ? 0 : 1;
}

/* ---- Supervision ---------------------------------------------------------- */

void quil_init_ppp_var(void) {
    memset(ppp_softc, 0, sizeof ppp_softc);
    memset(ppp_lines, 0, sizeof ppp_lines);
    for (int i = 0; i < MAXNETS; ++i) {
        ppp_iface_map[i] = &netstatic[i];
        lcp_fsm[i].state = INITIAL;
    }
    ppp_client_tmo = kDefaultPppTimeoutS;
    ppp_keepalive = 0;
    nstack_link_reset();
}

extern "C" void nstack_link_reset(void) {
    memset(&s_link, 0, sizeof s_link);
    d_state = D_IDLE;
}

extern "C" int nstack_link_state(void) { return s_link.state; }

extern "C" uint32_t nstack_link_age_ms(void) {
    return s_link.state == LINK_UP ? nstack_now_ms() - s_link.up_at : UINT32_MAX;
}

extern "C" int nstack_link_down_error(void) {
    if (s_link.drop_error) return s_link.drop_error;
    switch (lwppp_ending(modem_unit)) {
    case NSEND_PEER_TERMINATED:
    case NSEND_PEER_RESTARTED: return ECONNRESET;
    case NSEND_PEER_SILENT: return ETIMEDOUT;
    default: return 0;
    }
}

/* What the line and PPP tell without our asking: a lost line, a peer's
   Terminate-Request, unanswered echoes. Each ends the link at once. */
void watch_link(int unit) {
    if (s_link.state == LINK_DOWN) return;
    if (line_lost(unit)) {
        if (s_link.state == LINK_DIALING) {
            d_state = D_IDLE;
            notify(GNS_MDM_HANGUP);
            link_failed(ECONNRESET);
        } else {
            drop_link(unit, ECONNRESET);
        }
        return;
    }
    if (s_link.state != LINK_NEGOTIATING && s_link.state != LINK_UP) return;
    int ending = lwppp_ending(unit);
    if (ending == NSEND_PEER_TERMINATED || ending == NSEND_PEER_RESTARTED)
        drop_link(unit, ECONNRESET);
    else if (ending == NSEND_PEER_SILENT)
        drop_link(unit, ETIMEDOUT);
}

extern "C" void nstack_modem_poll(void) {
    int unit = modem_unit;
    for (int n = 0; n < kMaxPollBytes; ++n) {
        int ch = uart_getc(unit);
        if (ch < 0) break;
        ++nstack_activity;
        if (d_state == D_CONNECTED) {
            struct com_line* line = &ppp_lines[unit];
            if (line->ln_getc) line->ln_getc(unit, ch);
        } else {
            command_byte(unit, ch);
        }
    }
    flush_input(unit);
    watch_link(unit);
}

extern "C" void nstack_link_timer(void) {
    int unit = modem_unit;
    sync_lcp(unit);
    if (s_link.state == LINK_DIALING && s_link.step != STEP_NONE && past(s_link.deadline)) {
        notify(GNS_TIME_OUT);
        send_text(unit, "\rATH\r");
        d_state = D_IDLE;
        notify(GNS_MDM_HANGUP);
        link_failed(ETIMEDOUT);
    } else if (s_link.state == LINK_NEGOTIATING && past(s_link.deadline)) {
        notify(GNS_TIME_OUT);
        drop_link(unit, ETIMEDOUT);
    } else if (s_link.state == LINK_CLOSING && past(s_link.deadline)) {
        drop_link(unit, s_link.error ? s_link.error : ENOTCONN);
    } else {
        watch_link(unit);
    }
    hangup_step(unit);
}

extern "C" void nstack_wait_step(void) {
    /* A reply usually follows within a few polls: keep polling for a while,
       and only when the line stays quiet give the other threads a tick. */
    static unsigned quiet_steps;
    nstack_activity = 0;
    tk_yield();
    if (nstack_activity)
        quiet_steps = 0;
    else if (++quiet_steps >= kQuietStepsBeforeSleep) {
        quiet_steps = 0;
        YxThreadSleep(1);
    }
}

extern "C" int nstack_link_wait_up(void) {
    /* A modem still hanging up takes no dial command before it is done. */
    while (s_link.state == LINK_DOWN && s_link.hangup != HANG_NONE) nstack_wait_step();
    if (s_link.state == LINK_DOWN) {
        struct com_line* line = &ppp_lines[modem_unit];
        if (!line->ln_connect) return ENOTCONN;
        if (line->ln_connect(modem_unit, line) != 0) return s_link.error ? s_link.error : ENOTCONN;
    }
    while (s_link.state != LINK_UP && s_link.state != LINK_DOWN) nstack_wait_step();
    if (s_link.state == LINK_UP) return 0;
    return s_link.error ? s_link.error : ENOTCONN;
}
