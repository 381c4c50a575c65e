/* lwIP options of the YX40 network stack: a single-threaded stack (no OS
   layer) with PPP over a serial line, PAP and CHAP, IPv4, TCP, UDP and DNS.
   The console dials out as a PPP client; yxnetpeer, the other end of the
   line on a PC, builds the same stack as a PPP server. */
#ifndef YX_LWIPOPTS_H
#define YX_LWIPOPTS_H

#include "yxlwip_hooks.h"

/* No threads: the stack runs only inside tk_yield and the socket calls,
   which the kernel's NET lock serialises. */
#define NO_SYS 1
#define SYS_LIGHTWEIGHT_PROT 0
#define LWIP_NETCONN 0
#define LWIP_SOCKET 0
#define LWIP_TIMERS 1

/* Memory: every block comes from the program's allocator hooks (on the
   console the application's communication memory table). */
#define MEM_LIBC_MALLOC 1
#define MEMP_MEM_MALLOC 1
#define mem_clib_malloc yxlwip_malloc
#define mem_clib_free yxlwip_free
#define mem_clib_calloc yxlwip_calloc
#define MEM_ALIGNMENT 4

/* Protocols. */
#define LWIP_IPV4 1
#define LWIP_IPV6 0
#define LWIP_ARP 0
#define LWIP_ETHERNET 0
#define LWIP_ICMP 1
#define LWIP_RAW 0
#define LWIP_UDP 1
#define LWIP_TCP 1
#define LWIP_DNS 1
#define LWIP_DHCP 0
#define LWIP_AUTOIP 0
#define LWIP_IGMP 0
#define IP_REASSEMBLY 1
#define IP_FRAG 1
#define DNS_MAX_SERVERS 3
#define DNS_TABLE_SIZE 4
#define DNS_MAX_NAME_LENGTH 128

/* TCP windows: 8 KiB each way, segments sized for a 1500-byte PPP MTU. */
#define TCP_MSS 1460
#define TCP_WND (8 * 1024)
#define TCP_SND_BUF (8 * 1024)
#define TCP_SND_QUEUELEN (4 * TCP_SND_BUF / TCP_MSS)
#define TCP_QUEUE_OOSEQ 1
#define LWIP_TCP_KEEPALIVE 1
/* SYNs go out every three seconds: twelve of them outlast the console's
   own connect time-out, which then decides (ETIMEDOUT). */
#define TCP_SYNMAXRTX 12
/* The first local ports come from LWIP_RAND, seeded at the stack's start. */
#define LWIP_RANDOMIZE_INITIAL_LOCAL_PORTS 1
#define PBUF_POOL_SIZE 20
#define PBUF_POOL_BUFSIZE 1536

/* PPP over serial: PAP and CHAP (MD5 from lwIP's bundled code), the
   server side for yxnetpeer, DNS addresses from the peer. */
#define PPP_SUPPORT 1
#define PPPOS_SUPPORT 1
#define PPPOE_SUPPORT 0
#define PPPOL2TP_SUPPORT 0
#define PPP_IPV4_SUPPORT 1
#define PPP_IPV6_SUPPORT 0
#define PPP_SERVER 1
#define PAP_SUPPORT 1
#define CHAP_SUPPORT 1
#define MSCHAP_SUPPORT 0
#define EAP_SUPPORT 0
#define CCP_SUPPORT 0
#define MPPE_SUPPORT 0
#define VJ_SUPPORT 0
#define LQR_SUPPORT 0
#define PPP_NOTIFY_PHASE 1
/* The PPP unit hears its netif's link go down (IP lost without our asking). */
#define LWIP_NETIF_LINK_CALLBACK 1
#define LWIP_USE_EXTERNAL_MBEDTLS 0
#define PPP_MAXIDLEFLAG 100
#define NUM_PPP 1
/* The kit's own interface to the names it hands the peer. */
#define MAXNAMELEN 32
#define MAXSECRETLEN 32

#define LWIP_RAND() yxlwip_rand()

/* Inside the stack and its PPP glue (YX_LWIP_INTERNAL), two names that the
   console's own network interface uses for other routines are moved aside,
   and the PPP secret and PAP check go to the program's hooks
   (yxlwip_ppp_hooks.h) instead of lwIP's built-in single-user versions,
   which are kept under other names in auth.c (YX_LWIP_AUTH_C). */
#ifdef YX_LWIP_INTERNAL
#define lcp_lowerup lwip_lcp_lowerup
#ifdef YX_LWIP_AUTH_C
#define get_secret lwip_auth_get_secret
#define auth_check_passwd lwip_auth_check_passwd
#else
#define get_secret yxppp_get_secret
#define auth_check_passwd yxppp_check_passwd
#endif
#endif

/* Checksums in software on both ends. */
#define LWIP_CHECKSUM_ON_COPY 0

/* No statistics, no debug output. */
#define LWIP_STATS 0
#define LWIP_DEBUG 0
#define PPP_DEBUG LWIP_DBG_OFF

#endif
