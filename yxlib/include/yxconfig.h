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

#endif
