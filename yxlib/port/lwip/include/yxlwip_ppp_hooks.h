/* PPP authentication hooks of the YX40 lwIP build: the program that links
   the stack answers them (the console through its port routines, yxnetpeer
   from its command line). Names as lwipopts.h maps them. */
#ifndef YXLWIP_PPP_HOOKS_H
#define YXLWIP_PPP_HOOKS_H

#include "netif/ppp/ppp.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Received line bytes into PPP (lwip_fixes.c): pppos_input, except that a
   frame which ends right after its protocol field is dropped. lwIP takes
   such a frame as a packet when its check sequence comes out good (flag,
   00 00, flag is one: the check of no bytes at all) and reads a data buffer
   it never allocated. */
void yxlwip_pppos_input(ppp_pcb* ppp, const u8_t* data, int len);

/* The CHAP secret for client (as the one being asked, am_server 0) or the
   secret a peer named client must know (am_server 1). 1 with secret and
   *secret_len set (at most MAXSECRETLEN bytes), 0 when there is none. */
int yxppp_get_secret(ppp_pcb* pcb, const char* client, const char* server, char* secret,
                     int* secret_len, int am_server);

/* PAP check of a peer: 1 accepted, 0 refused; *msg and *msglen the reply
   text. auser and apasswd are not terminated. */
int yxppp_check_passwd(ppp_pcb* pcb, char* auser, int userlen, char* apasswd, int passwdlen,
                       const char** msg, int* msglen);

#ifdef __cplusplus
}
#endif

#endif
