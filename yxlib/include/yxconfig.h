/* Build-time settings of the device library. Change them here (or with -D
   on the compiler line) rather than in the modules. */
#ifndef YXCONFIG_H
#define YXCONFIG_H

/* Key that scrambles the stored user name and password (__decode_user_info).
   It must equal the key of the tool that stores the scrambled values. */
#ifndef YXCFG_USER_INFO_KEY
#define YXCFG_USER_INFO_KEY { 0x59, 0x58, 0x34, 0x30, 0x4B, 0x49, 0x54, 0x21 }
#endif

/* PPP secret used for CHAP when the application gives no password: five
   ASCII digits. A peer should not accept it as a real credential. */
#ifndef YXCFG_PPP_DEFAULT_SECRET
#define YXCFG_PPP_DEFAULT_SECRET "00000"
#endif

/* DNS server the stack's parameter loader falls back to (dotted text). */
#ifndef YXCFG_NET_DEFAULT_DNS
#define YXCFG_NET_DEFAULT_DNS "9.9.9.9"
#endif

/* LCP echo supervision of the dial-up link: an echo request every
   YXCFG_NET_LCP_ECHO_INTERVAL seconds (0: none); the link ends when
   YXCFG_NET_LCP_ECHO_FAILS of them in a row go unanswered, so a line that
   falls silent is noticed within interval x fails seconds. */
#ifndef YXCFG_NET_LCP_ECHO_INTERVAL
#define YXCFG_NET_LCP_ECHO_INTERVAL 10
#endif
#ifndef YXCFG_NET_LCP_ECHO_FAILS
#define YXCFG_NET_LCP_ECHO_FAILS 3
#endif

/* How long a blocking connect waits for the peer's answer before it fails
   with ETIMEDOUT, in milliseconds. */
#ifndef YXCFG_NET_CONNECT_TIMEOUT_MS
#define YXCFG_NET_CONNECT_TIMEOUT_MS 30000
#endif

/* Bytes below the running thread's stack block that the ARM port's MMU
   makes read-only (whole 1 KiB pages), so a thread that runs over its stack
   is stopped at its first write below it. A frame larger than this can leap
   over the guard; its thread is stopped at the next interrupt, when its
   stack pointer is seen below its block. */
#ifndef YXCFG_STACK_GUARD_BYTES
#define YXCFG_STACK_GUARD_BYTES 4096
#endif

#endif
