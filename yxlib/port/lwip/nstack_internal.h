/* Inside the console's TCP/IP stack: between the parts written against the
   stack's own interface (yxfw_net.h) and the part that drives lwIP's PPP
   (lwppp.cpp, which sees lwIP's PPP headers and so cannot see yxfw_net.h,
   whose routine names PPP's internals share). Plain C types only. */
#ifndef NSTACK_INTERNAL_H
#define NSTACK_INTERNAL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- lwIP's PPP, unit 0 only (lwppp.cpp) ---------------------------- */

/* PPP outcomes handed to nstack_ppp_status. */
enum {
    NSPPP_UP = 0,       /* IP is up */
    NSPPP_CLOSED,       /* closed on request */
    NSPPP_AUTH_PAP,     /* the peer refused our PAP credentials */
    NSPPP_AUTH_CHAP,    /* the peer refused our CHAP answer */
    NSPPP_PEER_AUTH,    /* we refused the peer */
    NSPPP_LOST,         /* line lost, peer dead, protocol failure */
    NSPPP_NOMEM
};

/* Phases handed to nstack_ppp_phase. */
enum { NSPHASE_DEAD = 0, NSPHASE_LCP_UP, NSPHASE_NETWORK };

struct nsppp_config {
    const char* user;
    const char* pap_password;
    int require_pap;
    int require_chap;
    int use_peer_dns;
    uint32_t our_ip;       /* network order, 0 to let the peer choose */
    int echo_interval;     /* seconds, 0 for none */
    int echo_fails;        /* unanswered echoes that end the link */
};

/* Why PPP is ending without our asking (lwppp_ending). */
enum { NSEND_NONE = 0, NSEND_PEER_TERMINATED, NSEND_PEER_SILENT, NSEND_PEER_RESTARTED };

int lwppp_create(int unit);                       /* 0 on success */
int lwppp_open(int unit, const struct nsppp_config* cfg); /* LCP up */
void lwppp_input(int unit, const unsigned char* data, int len);
void lwppp_close(int unit);
/* Ends PPP at once, as on a lost carrier: 1 when it was running (the
   status has been reported), 0 when it was not. */
int lwppp_drop(int unit);
int lwppp_ending(int unit);
int lwppp_lcp_state(int unit);
uint32_t lwppp_local_ip(int unit);                /* network order */
uint32_t lwppp_peer_ip(int unit);

/* ---- Called by lwppp.cpp ------------------------------------------------ */

void nstack_ppp_output(int unit, const unsigned char* data, int len);
void nstack_ppp_status(int unit, int outcome);
void nstack_ppp_phase(int unit, int phase);
/* Our CHAP secret through the port's get_secret: 1 with it, 0 refused. */
int nstack_ppp_secret(int unit, unsigned char* out, int* len);
/* The secret of a known user, for a peer's CHAP answer. */
int nstack_user_secret(const char* user, unsigned char* out, int* len);
/* PAP check of a peer through the port's check_passwd: 1 accepted. */
int nstack_ppp_check(int unit, const char* user, int userlen, const char* pwd, int pwdlen,
                     const char** msg, int* msglen);

/* ---- Between the stack's own parts -------------------------------------- */

/* The link as the sockets need it. */
enum { LINK_DOWN = 0, LINK_DIALING, LINK_NEGOTIATING, LINK_UP, LINK_CLOSING };
int nstack_link_state(void);
/* While the link is ending: the error its connections fail with
   (ECONNRESET, ETIMEDOUT), else 0. */
int nstack_link_down_error(void);
/* Brings the link up, dialling when it is down; 0 when up, else a socket
   error number. */
int nstack_link_wait_up(void);
/* One wait step of a blocking call: a stack step, then the processor for
   others when nothing moved. */
void nstack_wait_step(void);
/* Milliseconds of the stack clock. */
uint32_t nstack_now_ms(void);
/* Milliseconds since IP came up on the link, or UINT32_MAX while it is not
   up. */
uint32_t nstack_link_age_ms(void);
/* The sockets' own timer step (run from inet_timer). */
void nstack_sockets_timer(void);
/* Link supervision and the dialler, run from pktdemux and inet_timer. */
void nstack_modem_poll(void);
void nstack_link_timer(void);
void nstack_link_reset(void);
/* The link went down: every TCP connection fails with `error`. */
void nstack_sockets_link_down(int error);
/* Length of s, at most max (s need not be terminated within max). */
unsigned nstack_strnlen(const char* s, unsigned max);
/* Counts input moved by the last poll (for nstack_wait_step). */
extern unsigned nstack_activity;

#ifdef __cplusplus
}
#endif

#endif
