/* Network: option records, network start and the BSD-style socket API over
   a dial-up PPP link (modem or serial line).

   The application fills yx_comm_opt (serial port functions), yx_comm_mem
   (memory for the TCP/IP stack) and yx_inet_opt (dial-up options), calls
   YxNetInit once and then uses the socket calls. Addresses and ports in
   sockaddr_in are in network byte order. */
#ifndef YXNET_H
#define YXNET_H

#include "yxtypes.h"

YX_BEGIN_C

/* ---- Option records ---------------------------------------------------- */

#define MAX_PARAM_STRING 128 /* bytes of each text field of YX_INET_OPT, NUL included */

/* Serial port functions of the application (the firmware's are in
   yxserial.h). uart_getc is non-zero with a byte in *ch, 0 when none is
   waiting. uart_lost, which may be left null, is non-zero once the line is
   gone (the far end hung up, the port failed): the link then ends at once
   instead of waiting for the line's silence to be noticed, and the next
   dial opens the port again. */
typedef struct tagYX_COMM_OPT {
    int baudrate;
    void (*uart_reset)(int port);
    void (*uart_open)(int port, int baud, int mode);
    void (*uart_sendc)(int port, unsigned char ch);
    int (*uart_getc)(int port, unsigned char* ch);
    int (*uart_sendready)(int port);
    unsigned (*get_nettick)(void);
    int (*uart_lost)(int port);
} YX_COMM_OPT;

/* Memory of the TCP/IP stack: every buffer it uses comes from here. */
typedef struct tagYX_COMM_MEM {
    void* (*malloc)(unsigned size);
    void (*free)(void* ptr);
} YX_COMM_MEM;

/* Network events sent to deliver_state. */
typedef enum {
    GNS_MDM_INIT = 0,   /* the modem is being initialised */
    GNS_MDM_DIAL = 1,   /* dialling */
    GNS_MDM_HANGUP = 2, /* the line was hung up */
    GNS_TIME_OUT = 3,   /* the link timed out */
    GNS_LCP_UP = 4,     /* the PPP link is up */
    GNS_IP_UP = 5,      /* the console has its address: sockets can be used */
    GNS_USR_SEND = 6,   /* a send call is about to run */
    GNS_PPP_QUIT = 7,   /* the PPP link ended */
    GNS_ERR_CHAP = 8,   /* CHAP authentication failed */
    GNS_ERR_PAP = 9     /* PAP authentication failed */
} YX_NET_STATE;

/* Dial-up options; strings are NUL-terminated. */
typedef struct tagYX_INET_OPT {
    char yx_phone_num[MAX_PARAM_STRING];
    char yx_userid[MAX_PARAM_STRING];
    char yx_pwd[MAX_PARAM_STRING];
    char yx_fhost[MAX_PARAM_STRING];
    int yx_fport;
    char yx_modem_init_cmd[MAX_PARAM_STRING];
    char yx_modem_sub_cmd[MAX_PARAM_STRING];
    int yx_ppp_tmo;  /* PPP client time-out, milliseconds */
    int yx_line_tmo; /* line time-out, milliseconds */
    /* Called from inside the stack (dial-up events) or right before a send
       (GNS_USR_SEND); it must not call the socket functions itself. */
    void (*deliver_state)(YX_NET_STATE state);
    char yx_dns_addr[MAX_PARAM_STRING];
} YX_INET_OPT;

/* The serial port functions the network uses; fill before YxNetInit. */
extern YX_COMM_OPT yx_comm_opt;
/* The TCP/IP stack's memory functions; fill before YxNetInit. */
extern YX_COMM_MEM yx_comm_mem;
/* The dial-up options; fill before YxNetInit. */
extern YX_INET_OPT yx_inet_opt;

/* Results of the network start and of address parsing. */
#define YXC_ENET_OK 0 /* done */
#define YXC_ENET_INITFAIL 1 /* the TCP/IP stack did not start */
#define YXC_ENET_INVALIDARG 2 /* not a dotted address, or a null argument */
#define YXC_ENET_ALREADY_USED 3 /* the network runs already */

#define YxNetBackloop() /* does nothing; kept for older sources */

/* ---- Socket constants ---------------------------------------------------
   These are the console's values. A host file may also include the C
   library's <errno.h>: it gets the console's error numbers from here on.
   The host's socket headers (<sys/socket.h>, <netinet/in.h>, <netdb.h>)
   declare their own sockaddr_in and hostent and cannot share a file with
   this header: keep host networking and console networking in separate
   source files. */
#undef SOCK_STREAM
#undef SOCK_DGRAM
#undef AF_INET
#undef PF_INET
#undef IPPROTO_TCP
#undef IPPROTO_UDP
#undef SOL_SOCKET
#define SOCK_STREAM 1 /* TCP socket */
#define SOCK_DGRAM 2 /* UDP socket */
#define AF_INET 2 /* IPv4 addresses (the only family) */
#define PF_INET AF_INET /* same as AF_INET */
#define IPPROTO_TCP 6 /* TCP */
#define IPPROTO_UDP 17 /* UDP */
#define INVALID_SOCKET (-1) /* YxSockCreate failed */
#define SOCKET_ERROR (-1) /* a socket call failed: see YxSockErrGet */
#define SOL_SOCKET (-1) /* socket level (the option calls take no level) */

#undef SO_DEBUG
#undef SO_ACCEPTCONN
#undef SO_REUSEADDR
#undef SO_KEEPALIVE
#undef SO_DONTROUTE
#undef SO_BROADCAST
#undef SO_USELOOPBACK
#undef SO_LINGER
#undef SO_OOBINLINE
#undef SO_SNDBUF
#undef SO_RCVBUF
#undef SO_SNDLOWAT
#undef SO_RCVLOWAT
#undef SO_SNDTIMEO
#undef SO_RCVTIMEO
#undef SO_ERROR
#undef SO_TYPE
#define SO_DEBUG 0x0001 /* not supported (ENOPROTOOPT) */
#define SO_ACCEPTCONN 0x0002 /* not supported */
#define SO_REUSEADDR 0x0004 /* int: reuse a local address */
#define SO_KEEPALIVE 0x0008 /* int: TCP keep-alive probes */
#define SO_DONTROUTE 0x0010 /* not supported */
#define SO_BROADCAST 0x0020 /* not supported */
#define SO_USELOOPBACK 0x0040 /* not supported */
#define SO_LINGER 0x0080 /* accepted and ignored */
#define SO_OOBINLINE 0x0100 /* not supported */
#define SO_SNDBUF 0x1001 /* int, read only: send buffer bytes */
#define SO_RCVBUF 0x1002 /* int, read only: receive buffer bytes */
#define SO_SNDLOWAT 0x1003 /* not supported */
#define SO_RCVLOWAT 0x1004 /* not supported */
#define SO_SNDTIMEO 0x1005 /* int: send time-out in ms, 0 none */
#define SO_RCVTIMEO 0x1006 /* int: receive time-out in ms, 0 none */
#define SO_ERROR 0x1007 /* int, read only: pending error, cleared by reading */
#define SO_TYPE 0x1008 /* int, read only: SOCK_STREAM or SOCK_DGRAM */
#define SO_HOPCNT 0x1009 /* not supported */
#define SO_MAXMSG 0x1010 /* not supported */
#define SO_RXDATA 0x1011 /* int, read only: bytes waiting to be received */
#define SO_MYADDR 0x1012 /* not supported */
#define SO_NBIO 0x1013 /* set: non-blocking (no value); get: 1 when non-blocking */
#define SO_BIO 0x1014 /* set: blocking again (no value) */
#define SO_NONBLOCK 0x1015 /* same as SO_NBIO */
#define SO_CALLBACK 0x1016 /* not supported */

#undef MSG_OOB
#undef MSG_PEEK
#undef MSG_DONTROUTE
#undef MSG_EOR
#undef MSG_DONTWAIT
#define MSG_OOB 0x1 /* not supported */
#define MSG_PEEK 0x2 /* receive without taking the bytes */
#define MSG_DONTROUTE 0x4 /* not supported */
#define MSG_NEWPIPE 0x8 /* not supported */
#define MSG_EOR 0x10 /* not supported */
#define MSG_DONTWAIT 0x20 /* this call does not block */

/* Socket error numbers. */
#undef ENOBUFS
#undef ETIMEDOUT
#undef EISCONN
#undef EOPNOTSUPP
#undef ECONNABORTED
#undef EWOULDBLOCK
#undef ECONNREFUSED
#undef ECONNRESET
#undef ENOTCONN
#undef EALREADY
#undef EINVAL
#undef EMSGSIZE
#undef EPIPE
#undef EDESTADDRREQ
#undef ESHUTDOWN
#undef ENOPROTOOPT
#undef ENOMEM
#undef EADDRNOTAVAIL
#undef EADDRINUSE
#undef EAFNOSUPPORT
#undef EINPROGRESS
#define ENOBUFS 1 /* no buffer or socket free */
#define ETIMEDOUT 2 /* the peer did not answer in time */
#define EISCONN 3 /* already connected */
#define EOPNOTSUPP 4 /* type or operation not supported */
#define ECONNABORTED 5 /* the connection was aborted */
#define EWOULDBLOCK 6 /* a non-blocking call would have to wait */
#define ECONNREFUSED 7 /* the peer refused the connection */
#define ECONNRESET 8 /* the peer reset the connection */
#define ENOTCONN 9 /* not connected */
#define EALREADY 10 /* a connect is in progress */
#define EINVAL 11 /* bad argument or socket number */
#define EMSGSIZE 12 /* datagram too long */
#define EPIPE 13 /* the connection is closed for sending */
#define EDESTADDRREQ 14 /* no destination address */
#define ESHUTDOWN 15 /* shut down for sending */
#define ENOPROTOOPT 16 /* option not supported */
#define EHAVEOOB 17 /* urgent data waiting */
#define ENOMEM 18 /* out of memory */
#define EADDRNOTAVAIL 19 /* address not available */
#define EADDRINUSE 20 /* address in use */
#define EAFNOSUPPORT 21 /* address family not supported */
#define EINPROGRESS 22 /* a non-blocking connect has started */
#define ELOWER 23 /* the link below (PPP) is down */
#define EIEIO 27 /* internal error of the stack */

/* ---- Addresses ---------------------------------------------------------- */

struct in_addr {
    unsigned s_addr; /* network byte order */
};

struct sockaddr_in {
    short sin_family;
    unsigned short sin_port; /* network byte order */
    struct in_addr sin_addr;
    char sin_zero[8];
};

struct hostent {
    char* h_name;
    char** h_aliases;
    int h_addrtype;
    int h_length;
    char** h_addr_list;
};
#define h_addr h_addr_list[0] /* the first (only) address */

/* Byte order: the console is little-endian, the network big-endian.
   YX_HTONS swaps the bytes of a 16-bit value, YX_HTONL those of a 32-bit
   one; htons, ntohs, htonl and ntohl are the usual names for them. */
#define YX_HTONS(x) ((unsigned short)((((x) & 0xffu) << 8) | (((x) >> 8) & 0xffu)))
#define YX_HTONL(x)                                                                          \
    ((((unsigned)(x) & 0xffu) << 24) | (((unsigned)(x) & 0xff00u) << 8) |                    \
     (((unsigned)(x) >> 8) & 0xff00u) | (((unsigned)(x) >> 24) & 0xffu))
#if !defined(htons) && !defined(_NETINET_IN_H)
#define htons(x) YX_HTONS(x)
#define ntohs(x) YX_HTONS(x)
#define htonl(x) YX_HTONL(x)
#define ntohl(x) YX_HTONL(x)
#endif

/* ---- Network start and sockets ----------------------------------------- */

/* The socket calls take the NET lock around the stack, so they may be called
   from any thread; a blocking call lets the other threads run while it
   waits. Each returns SOCKET_ERROR (-1) on failure, with the reason in
   YxSockErrGet. */

/* Starts the network: opens the serial port of yx_comm_opt, starts the
   TCP/IP stack with yx_inet_opt's options and puts the network thread in
   service, stepping the stack net_tps times a second. Dialling happens when
   the first socket needs the link. Result YXC_ENET_OK, YXC_ENET_ALREADY_USED
   when the network runs already, YXC_ENET_INITFAIL when the stack did not
   start. */
int YxNetInit(int net_tps);
/* The LCP echo supervision of the link from the next dial on: an echo
   request every interval_s seconds (1 to 255), and the link ends when fails
   of them (1 to 255) in a row go unanswered; 0 for either keeps the
   default (YXCFG_NET_LCP_ECHO_INTERVAL, YXCFG_NET_LCP_ECHO_FAILS, 10 s and
   3). May be called before or after YxNetInit. Result YXC_ENET_OK, or
   YXC_ENET_INVALIDARG for a value outside 0..255. */
int YxNetKeepAliveSet(int interval_s, int fails);
/* Turns the dotted text host ("10.0.0.1") into an address in network byte
   order in *m_ip. Result YXC_ENET_OK, or YXC_ENET_INVALIDARG for text that is
   not an address or a null argument. */
int YxNetParseIp(unsigned char* host, unsigned* m_ip);

/* A new socket: family AF_INET, type SOCK_STREAM (TCP) or SOCK_DGRAM (UDP);
   protocol 0 or the type's own. At most 8 sockets are open at once. Result
   the socket number (1 to 8), or INVALID_SOCKET (EAFNOSUPPORT, EOPNOTSUPP;
   ENOBUFS when 8 are open; in YxSockErrGet(-1)). */
int YxSockCreate(int family, int type, int protocol);
/* Connects to s_addr (address and port in network byte order). A TCP
   socket dials the link if needed and waits for the peer up to the
   socket's SO_SNDTIMEO when set, else YXCFG_NET_CONNECT_TIMEOUT_MS (30 s;
   ETIMEDOUT); a non-blocking one returns at once
   (EINPROGRESS). A UDP socket just records the peer. Result 0 or
   SOCKET_ERROR (ECONNREFUSED, ETIMEDOUT, EISCONN, EALREADY, EINVAL). */
int YxSockConnect(int so, struct sockaddr_in* s_addr);
/* Sends len bytes of msg on a connected socket (flags: MSG_DONTWAIT). TCP
   takes what its send buffer (8 KiB) and segment queue hold now; a
   non-blocking send returns that count at once (EWOULDBLOCK when nothing
   fits), a blocking one waits for the peer to take bytes until all are
   sent. A wait without progress ends after SO_SNDTIMEO (EWOULDBLOCK) or,
   when none is set, after the connect time-out (ETIMEDOUT); bytes already
   taken are then the result. Result the number of bytes taken, or
   SOCKET_ERROR (ENOTCONN, EPIPE, EWOULDBLOCK, ETIMEDOUT, ECONNRESET,
   EDESTADDRREQ, EINVAL). Calls deliver_state(GNS_USR_SEND) first. */
int YxSockSend(int so, unsigned char* msg, int len, int flags);
/* Sends one datagram of len bytes to s_addr on a UDP socket; on a TCP socket,
   or with a null s_addr, the same as YxSockSend. Result the bytes sent or
   SOCKET_ERROR. */
int YxSockSendto(int so, unsigned char* msg, int len, int flags, struct sockaddr_in* s_addr);
/* Receives up to len bytes into msg (flags: MSG_PEEK keeps them, MSG_DONTWAIT
   does not wait). A blocking call waits for data, up to the SO_RCVTIMEO
   time-out when one is set. Result the number of bytes, 0 when the peer has
   closed (or len is 0), or SOCKET_ERROR (ENOTCONN, EWOULDBLOCK, ETIMEDOUT,
   ECONNRESET). */
int YxSockRecv(int so, unsigned char* msg, int len, int flags);
/* As YxSockRecv, also storing the sender's address in s_addr (may be
   null); a UDP socket receives one datagram, cut to len. */
int YxSockRecvfrom(int so, unsigned char* msg, int len, int flags, struct sockaddr_in* s_addr);
/* Closes the socket and frees its number. Result 0, or SOCKET_ERROR (EINVAL)
   for a number that is not an open socket. */
int YxSockClose(int so);
/* Ends receiving (how 0), sending (1) or both (2) on the socket; a TCP
   socket sends its end of stream when sending ends. Result 0 or SOCKET_ERROR
   (EINVAL). */
int YxSockShutdown(int so, int how);
/* The peer's address of a connected socket into *peer. Result 0 or
   SOCKET_ERROR (ENOTCONN, EINVAL). */
int YxSockPerrGet(int so, struct sockaddr_in* peer);
/* The socket's own address and port into *name (the console's address when
   it is not bound yet). Result 0 or SOCKET_ERROR (EINVAL). */
int YxSockNameGet(int so, struct sockaddr_in* name);
/* Reads option optname (SO_*) into the int at optval. Result 0 or
   SOCKET_ERROR (ENOPROTOOPT for options not supported, EINVAL). */
int YxSockOptGet(int so, int optname, void* optval);
/* Sets option optname from the int at optval (SO_NBIO, SO_NONBLOCK and SO_BIO
   take none). Result 0 or SOCKET_ERROR (ENOPROTOOPT, EINVAL). */
int YxSockOptSet(int so, int optname, void* optval);
/* Looks up the host name (or dotted address) name, dialling the link if
   needed, and fills *p_hostent with one IPv4 address; the record's strings
   are the library's, valid until the next call. The server: the console
   always asks the peer for one while the link comes up (IPCP); a server
   the peer offers (pppd's ms-dns) is used, yx_dns_addr only where the peer
   offers none. A query goes to a server up to four times (1, 1, 2 and 3 s
   apart), then to the next server. Result 0 or SOCKET_ERROR, in
   YxSockErrGet(-1): EADDRNOTAVAIL when a server answered without an
   address (no such name, server failure, refusal) or no server is known;
   ETIMEDOUT when no server answered (about 7 s a server, at most 15 s);
   EINVAL for an empty name or one over 128 bytes; or the link's error
   (ECONNREFUSED, ETIMEDOUT, ECONNRESET) when it could not come up. */
int YxHostGetByName(unsigned char* name, struct hostent* p_hostent);
/* 1 when socket s is connected, else 0. */
int YxSockConnected(int s);
/* The error number (ETIMEDOUT, ECONNRESET ...) of the last call on socket
   so that failed; for so not an open socket, that of the last failed call
   that named no socket (YxSockCreate, YxHostGetByName). */
int YxSockErrGet(int so);

/* One step of the TCP/IP stack: received packets, then the stack's timers.
   The network thread runs it; a blocking socket call runs it while it
   waits. */
void tk_yield(void);
/* Hands the received packets to the stack (the first half of tk_yield);
   does nothing when called from inside itself. */
void packet_check(void);

YX_END_C

#endif
