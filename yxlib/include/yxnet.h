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

#define MAX_PARAM_STRING 128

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
    GNS_MDM_INIT = 0,
    GNS_MDM_DIAL = 1,
    GNS_MDM_HANGUP = 2,
    GNS_TIME_OUT = 3,
    GNS_LCP_UP = 4,
    GNS_IP_UP = 5,
    GNS_USR_SEND = 6,
    GNS_PPP_QUIT = 7,
    GNS_ERR_CHAP = 8,
    GNS_ERR_PAP = 9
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

extern YX_COMM_OPT yx_comm_opt;
extern YX_COMM_MEM yx_comm_mem;
extern YX_INET_OPT yx_inet_opt;

/* Results of the network start and of address parsing. */
#define YXC_ENET_OK 0
#define YXC_ENET_INITFAIL 1
#define YXC_ENET_INVALIDARG 2
#define YXC_ENET_ALREADY_USED 3

#define YxNetBackloop()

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
#define SOCK_STREAM 1
#define SOCK_DGRAM 2
#define AF_INET 2
#define PF_INET AF_INET
#define IPPROTO_TCP 6
#define IPPROTO_UDP 17
#define INVALID_SOCKET (-1)
#define SOCKET_ERROR (-1)
#define SOL_SOCKET (-1)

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
#define SO_DEBUG 0x0001
#define SO_ACCEPTCONN 0x0002
#define SO_REUSEADDR 0x0004
#define SO_KEEPALIVE 0x0008
#define SO_DONTROUTE 0x0010
#define SO_BROADCAST 0x0020
#define SO_USELOOPBACK 0x0040
#define SO_LINGER 0x0080
#define SO_OOBINLINE 0x0100
#define SO_SNDBUF 0x1001
#define SO_RCVBUF 0x1002
#define SO_SNDLOWAT 0x1003
#define SO_RCVLOWAT 0x1004
#define SO_SNDTIMEO 0x1005
#define SO_RCVTIMEO 0x1006
#define SO_ERROR 0x1007
#define SO_TYPE 0x1008
#define SO_HOPCNT 0x1009
#define SO_MAXMSG 0x1010
#define SO_RXDATA 0x1011
#define SO_MYADDR 0x1012
#define SO_NBIO 0x1013
#define SO_BIO 0x1014
#define SO_NONBLOCK 0x1015
#define SO_CALLBACK 0x1016

#undef MSG_OOB
#undef MSG_PEEK
#undef MSG_DONTROUTE
#undef MSG_EOR
#undef MSG_DONTWAIT
#define MSG_OOB 0x1
#define MSG_PEEK 0x2
#define MSG_DONTROUTE 0x4
#define MSG_NEWPIPE 0x8
#define MSG_EOR 0x10
#define MSG_DONTWAIT 0x20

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
#define ENOBUFS 1
#define ETIMEDOUT 2
#define EISCONN 3
#define EOPNOTSUPP 4
#define ECONNABORTED 5
#define EWOULDBLOCK 6
#define ECONNREFUSED 7
#define ECONNRESET 8
#define ENOTCONN 9
#define EALREADY 10
#define EINVAL 11
#define EMSGSIZE 12
#define EPIPE 13
#define EDESTADDRREQ 14
#define ESHUTDOWN 15
#define ENOPROTOOPT 16
#define EHAVEOOB 17
#define ENOMEM 18
#define EADDRNOTAVAIL 19
#define EADDRINUSE 20
#define EAFNOSUPPORT 21
#define EINPROGRESS 22
#define ELOWER 23
#define EIEIO 27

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
#define h_addr h_addr_list[0]

/* Byte order: the console is little-endian, the network big-endian. */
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

int YxNetInit(int net_tps);
int YxNetParseIp(unsigned char* host, unsigned* m_ip);

int YxSockCreate(int family, int type, int protocol);
int YxSockConnect(int so, struct sockaddr_in* s_addr);
int YxSockSend(int so, unsigned char* msg, int len, int flags);
int YxSockSendto(int so, unsigned char* msg, int len, int flags, struct sockaddr_in* s_addr);
int YxSockRecv(int so, unsigned char* msg, int len, int flags);
int YxSockRecvfrom(int so, unsigned char* msg, int len, int flags, struct sockaddr_in* s_addr);
int YxSockClose(int so);
int YxSockShutdown(int so, int how);
int YxSockPerrGet(int so, struct sockaddr_in* peer);
int YxSockNameGet(int so, struct sockaddr_in* name);
int YxSockOptGet(int so, int optname, void* optval);
int YxSockOptSet(int so, int optname, void* optval);
int YxHostGetByName(unsigned char* name, struct hostent* p_hostent);
int YxSockConnected(int s);
/* The error number (ETIMEDOUT, ECONNRESET ...) of the last call on socket
   so that failed; for so not an open socket, that of the last failed call
   that named no socket (YxSockCreate, YxHostGetByName). */
int YxSockErrGet(int so);

/* One step of the TCP/IP stack (the network thread's step function). */
void tk_yield(void);
void packet_check(void);

YX_END_C

#endif
