/* The TCP/IP stack and the firmware services under the network family.

   The stack (sockets, PPP, LCP, the modem dialler, the user table and the
   timers) lies outside the library; this header is its interface as the
   library's network modules see it, in both directions: the calls the
   library makes into the stack, and the port routines the stack calls back
   (PPP options, authentication, logging, modem line, serial port), which
   the library's pppglue, pppline, netsettings, modemglue and serialio
   modules define. Everything here runs under the kernel's NET lock. */
#ifndef YXFW_NET_H
#define YXFW_NET_H

#include <stdarg.h>

#include "yxnet.h"
#include "yxserial.h"

YX_BEGIN_C

/* ---- Limits and constants ----------------------------------------------- */

#define MAXNETS 1         /* one interface: the PPP link */
#define MAXDNSSERVERS 3
#define MAXSECRETLEN 32
#define MAXNAMELEN 32
#define PPP 23            /* line protocol and media type of a PPP line */
#define NV_STRING 128

typedef unsigned ip_addr; /* IPv4 address, network byte order */

/* ---- Parameter record ------------------------------------------------- */

struct ifparam {
    ip_addr ipaddr;
    ip_addr subnet;
    ip_addr gateway;
    int client_dhcp;
};

struct nvparam {
    struct ifparam ifs[MAXNETS];
    ip_addr dns_servers[MAXDNSSERVERS];
    int ppp_ConsoleLog;
    int ppp_FileLog;
    unsigned short ppp_keepalive;
    unsigned short ppp_client_tmo; /* seconds */
    char secret[NV_STRING];
    int require_chap;
    int require_pap;
    char username[NV_STRING];
    char password[NV_STRING];
    unsigned short line_tmo;       /* seconds */
    char loginfile[NV_STRING];
    char logservefile[NV_STRING];
    int comport;
    int LineProtocol;
    char dial_phone[NV_STRING];
    char modem_init[NV_STRING];
};

extern struct nvparam netsettings; /* defined by netsettings */

/* ---- Stack state the network start sets -------------------------------- */

struct net {
    ip_addr n_ipaddr;
    ip_addr snmask;
    ip_addr n_defgw;
};

extern struct net netstatic[MAXNETS];
extern unsigned bigbufs, bigbufsiz, lilbufs, lilbufsiz;
extern unsigned tcp_sendspace, tcp_recvspace;
extern int ifNumber;
extern ip_addr dns_servers[MAXDNSSERVERS];

/* Prepares the stack's PPP state before ip_startup. */
void quil_init_ppp_var(void);
/* 0 on success. */
int ip_startup(void);
/* Processes received bytes and packets. */
void pktdemux(void);
/* Runs the stack's timers. */
void inet_timer(void);
/* Dotted text to an address; 0 when the text is a valid address. */
int in_reshost(char* host, ip_addr* address, int flags);

/* ---- Sockets -------------------------------------------------------------
   A socket is named by a small positive handle; the record behind it
   starts with the public part below. Every call returns the BSD result
   (-1 on error, the error number then in t_errno). */

#define SS_NOFDREF 0x001
#define SS_ISCONNECTED 0x002
#define SS_ISCONNECTING 0x004
#define SS_ISDISCONNECTING 0x008
#define SS_CANTSENDMORE 0x010
#define SS_CANTRCVMORE 0x020

struct socket {
    int so_state;
    int so_error;
    int so_type;
};

/* The record of handle s, or null when s names no open socket. */
struct socket* so_lookup(int s);

int t_socket(int family, int type, int protocol);
int t_connect(int s, struct sockaddr_in* addr);
int t_send(int s, unsigned char* msg, int len, int flags);
int t_sendto(int s, unsigned char* msg, int len, int flags, struct sockaddr_in* to);
int t_recv(int s, unsigned char* msg, int len, int flags);
int t_recvfrom(int s, unsigned char* msg, int len, int flags, struct sockaddr_in* from);
int t_socketclose(int s);
int t_shutdown(int s, int how);
int t_getpeername(int s, struct sockaddr_in* addr);
int t_getsockname(int s, struct sockaddr_in* addr);
int t_getsockopt(int s, int optname, void* optval);
int t_setsockopt(int s, int optname, void* optval);
/* 0 with *out filled (storage owned by the stack until the next call),
   -1 when the name cannot be resolved. */
int t_gethostbyname(char* name, struct hostent* out);
int t_errno(int s);

/* ---- PPP -------------------------------------------------------------- */

/* A PPP unit's line: the stack sends through it, ln_getc takes each
   received byte. */
struct com_line {
    int (*ln_connect)(int unit, struct com_line* line);
    int (*ln_hangup)(int unit);
    int (*ln_putc)(int unit, int byte);
    int (*ln_write)(int unit, unsigned char* block, int length);
    int (*ln_speed)(int unit);
    int (*ln_state)(int unit);
    int (*ln_getc)(int unit, int byte);
    int media_type;
};

extern struct com_line ppp_lines[MAXNETS];

/* Per-unit PPP state. */
struct ppp_unit {
    int require_chap;  /* the peer must authenticate with CHAP */
    int require_upap;  /* the peer must authenticate with PAP */
    ip_addr default_ip;
    ip_addr peer_dns_pri;
    ip_addr peer_dns_sec;
    int neg_peer_dns_pri;
    int neg_peer_dns_sec;
};

extern struct ppp_unit ppp_softc[MAXNETS];
extern struct net* ppp_iface_map[MAXNETS];
extern int ppp_keepalive;       /* seconds between LCP echoes, 0: YXCFG_NET_LCP_ECHO_INTERVAL */
extern int ppp_keepalive_fails; /* unanswered echoes that end the link, 0: YXCFG_NET_LCP_ECHO_FAILS */
extern char* ppp_hostname;
extern int ppp_client_tmo; /* seconds */
extern char* pap_user;
extern char* pap_password;

/* Log switches. */
#define PPPD_FILE 0x01
#define PPPD_CONS 0x02
extern int PPPDEBUG;

/* LCP negotiation state per unit. */
#define INITIAL 0
struct fsm_state {
    int state;
};
extern struct fsm_state lcp_fsm[MAXNETS];

int lcp_lowerup(int unit);
int pppinput(int unit, int byte);

/* The user table: add_user enters a pair, check_permit is non-zero when
   the pair is a known user. */
int add_user(char* user, char* password, long permissions);
int check_permit(char* user, char* password, int appcode, int flags);
void users_clear(void);

/* ---- Modem and dialler ------------------------------------------------- */

#define D_IDLE 0
#define D_AUTOANS 1
#define D_DIALING 2
#define D_CONNECTED 3
#define D_HANGINGUP 4
#define D_BROKEN 5

extern int d_state;
extern int modem_unit;
extern int in_dialcheck;

int modem_init(int unit);
int modem_connect(int unit, struct com_line* line);
int modem_hangup(int unit);
int modem_putc(int unit, int byte);
int modem_write(int unit, unsigned char* block, int length);
int modem_speed(int unit);
int modem_lstate(int unit);

/* ---- Debugging and console --------------------------------------------- */

void dtrap(void);
unsigned dtrap_count(void);
int ns_printf(void* pio, const char* format, ...);
int ns_dprintf(const char* format, ...);
/* Where the stack's console text goes (nowhere while null). */
extern void (*ns_console_sink)(const char* text);

/* ---- Port routines the stack calls (library modules) -------------------- */

/* pppglue */
extern int init_calls;
extern int conlastchar;
int pppglue_init(int unit);
int get_secret(int unit, unsigned char* resp_name, unsigned char* rhostname, unsigned char* out_buffer,
               int* out_buflen, int flags);
int check_passwd(int unit, unsigned char* ruser, int userlen, unsigned char* rpasswd, int rpasswdlen,
                 unsigned char** msg, int* msglen);
int ppp_direct_in(int unit, int chr);
void ConPrintf(const unsigned char* format, int a1, int a2, int a3, int a4, int a5);
int ppp_logfile(void* pio);
int ppplogcons(void* pio);

/* netsettings */
int get_nv_params(void);

/* pppline: the loop-back line */
extern struct com_line* line_ptrs[MAXNETS];
extern int pl_connected[MAXNETS];
int pl_connect(int unit, struct com_line* lineptr);
int pl_hangup(int unit);
int pl_putc(int unit, int byte);
int pl_write(int unit, unsigned char* block, int length);
int pl_speed(int unit);
int pl_state(int unit);

/* modemglue */
void dial_delay(unsigned ticks);
int modem_DCD(int unit);
void modem_portstat(void* pio, int unit);
int hangup(void* pio);

/* serialio */
int kbhit(void);
int getch(void);
void dputchar(int ch);
int uart_init(int unit);
int uart_getc(int unit);
void uart_putc(int unit, int ch);
int uart_ready(int unit);
/* -1 (true) once the port reports the line lost, else 0; 0 when the
   application gave no uart_lost. */
int uart_lost(int unit);

/* ---- Firmware ------------------------------------------------------------ */

/* Sets the network tick rate (ticks per second, clamped to 1..1000):
   yxnet_MSPT becomes the milliseconds per network tick. */
void YxNetTpsSet(int net_tps);
/* A number that differs from one start of the console to the next (the
   wall clock's), the same at every start on the deterministic clock: it
   seeds PPP's magic numbers and the first local ports. */
unsigned swi_net_seed(void);

/* The console's serial port (swi_uart_*, swi_net_tick_get): yxserial.h. */

YX_END_C

/* The stack's debug print keeps its usual name in the network modules; a
   macro, so the C library's dprintf declared earlier stays untouched. */
#define dprintf ns_dprintf

#endif
