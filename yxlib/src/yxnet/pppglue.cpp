/* pppglue: PPP port set-up, the authentication secret, the PAP check of a
   peer, the received-byte filter and the PPP console log. */
#include "yxnet/yxnet_internal.h"

int init_calls;
int conlastchar = '\n';

static const char kPapOk[] = "PAP access OK";
static const char kPapFailed[] = "PAP access failed, bad user or password";

static void use_modem_line(struct com_line* line) {
    line->ln_connect = modem_connect;
    line->ln_hangup = modem_hangup;
    line->ln_putc = modem_putc;
    line->ln_write = modem_write;
    line->ln_speed = modem_speed;
    line->ln_state = modem_lstate;
    line->ln_getc = ppp_direct_in;
}

static void ask_peer_dns(struct ppp_unit* sc) {
    if (netsettings.dns_servers[0]) {
        sc->neg_peer_dns_pri = 1;
        sc->peer_dns_pri = netsettings.dns_servers[0];
    }
    if (netsettings.dns_servers[1]) {
        sc->neg_peer_dns_sec = 1;
        sc->peer_dns_sec = netsettings.dns_servers[1];
    }
}

int pppglue_init(int unit) {
    if (unit < 0 || unit >= MAXNETS) return -1;
    if (netsettings.ppp_ConsoleLog) PPPDEBUG |= PPPD_CONS;
    if (netsettings.ppp_FileLog) PPPDEBUG |= PPPD_FILE;

    struct ppp_unit* sc = &ppp_softc[unit];
    ppp_keepalive = netsettings.ppp_keepalive;
    sc->default_ip = ppp_iface_map[unit] ? ppp_iface_map[unit]->n_ipaddr : 0;
    ppp_hostname = netsettings.username;
    sc->require_chap = netsettings.require_chap;
    sc->require_upap = netsettings.require_pap;

    /* The console accepts its own credentials from a peer: enter them once. */
    if (init_calls == 0) {
        pap_user = netsettings.username;
        pap_password = netsettings.password;
        add_user(pap_user, pap_password, 0);
    }
    if (netsettings.ppp_client_tmo) ppp_client_tmo = netsettings.ppp_client_tmo;

    struct com_line* line = &ppp_lines[unit];
    use_modem_line(line);
    int e = modem_init(unit);
    line->media_type = PPP;

    ask_peer_dns(sc);
    ++init_calls;
    return e;
}

int get_secret(int unit, unsigned char* resp_name, unsigned char* rhostname, unsigned char* out_buffer,
               int* out_buflen, int flags) {
    (void)unit;
    (void)resp_name;
    (void)rhostname;
    (void)flags;
    /* A secret that does not fit the stack's buffer is refused outright
       rather than cut short. */
    unsigned len = _yxnet_strnlen(netsettings.secret, sizeof netsettings.secret);
    if (len >= MAXSECRETLEN || !out_buffer || !out_buflen) {
        dtrap();
        return 0;
    }
    for (unsigned i = 0; i < len; ++i) out_buffer[i] = (unsigned char)netsettings.secret[i];
    *out_buflen = (int)len;
    return -1;
}

int check_passwd(int unit, unsigned char* ruser, int userlen, unsigned char* rpasswd, int rpasswdlen,
                 unsigned char** msg, int* msglen) {
    (void)unit;
    int ok = 0;
    if (ruser && rpasswd && userlen >= 0 && rpasswdlen >= 0) {
        /* Terminate both fields in place for the user table, then put the
           bytes back: the caller's packet stays as it was. */
        unsigned char saved_user = ruser[userlen];
        unsigned char saved_pwd = rpasswd[rpasswdlen];
        ruser[userlen] = 0;
        rpasswd[rpasswdlen] = 0;
        ok = check_permit((char*)ruser, (char*)rpasswd, 3, 0) != 0;
        ruser[userlen] = saved_user;
        rpasswd[rpasswdlen] = saved_pwd;
    }
    const char* text = ok ? kPapOk : kPapFailed;
    if (msg) *msg = (unsigned char*)text;
    if (msglen) *msglen = (int)_yxnet_strnlen(text, 64);
    return ok ? 2 : 3;
}

int ppp_direct_in(int unit, int chr) {
    if (unit < 0 || unit >= MAXNETS) return 0;
    /* Line noise or modem text before LCP starts is not PPP. */
    if (lcp_fsm[unit].state == INITIAL) {
        dtrap();
        return 0;
    }
    pppinput(unit, chr);
    return 0;
}

/* A log line ends in a line feed unless the format is short or ends in a
   character that continues the line. */
static int needs_line_feed(const unsigned char* format, unsigned len) {
    if (len <= 5) return 0;
    unsigned char last = format[len - 1];
    return last != '\n' && last != ':' && last != '=' && last != ' ';
}

void ConPrintf(const unsigned char* format, int a1, int a2, int a3, int a4, int a5) {
    if (PPPDEBUG == 0 || !format) return;
    unsigned len = _yxnet_strnlen((const char*)format, 1024);
    int lf = needs_line_feed(format, len);
    if (PPPDEBUG & PPPD_CONS) {
        dprintf((const char*)format, a1, a2, a3, a4, a5);
        if (lf) dprintf("\n");
    }
    if (lf)
        conlastchar = '\n';
    else if (len)
        conlastchar = format[len - 1];
}

int ppp_logfile(void* pio) {
    ns_printf(pio, "ppp_logfile: not supported on this build.\n");
    return 0;
}

int ppplogcons(void* pio) {
    int on;
    if (PPPDEBUG & PPPD_CONS) {
        PPPDEBUG &= ~PPPD_CONS;
        netsettings.ppp_ConsoleLog = 0;
        on = 0;
    } else {
        PPPDEBUG |= PPPD_CONS;
        netsettings.ppp_ConsoleLog = -1;
        on = 1;
    }
    ns_printf(pio, "ppp console logging turned %s\n", on ? "ON" : "OFF");
    return 0;
}
