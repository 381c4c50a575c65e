/* Forced into lwIP's LCP and IPCP (lwip.cmake): they build a
   Configure-Reject in place, moving each rejected option down over the
   request it came in, so source and destination overlap. Their copies are
   moves. */
#ifndef YXLWIP_MOVE_H
#define YXLWIP_MOVE_H

#include <string.h>

#define MEMCPY(dst, src, len) memmove(dst, src, len)

#endif
