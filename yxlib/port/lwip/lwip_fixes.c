/* A correction built into the YX40 lwIP build (the source stays as Debian
   ships it; lwip.cmake points the one call here).

   When a peer answers a CHAP challenge, chap-new.c copies the peer's name
   out of the packet with ppp_slprintf("%.*v", len, name). lwIP's formatter
   measures a precision-limited string with strlen first, so it reads past
   the end of the name, which the packet does not terminate, and off the end
   of the receive buffer. This formatter takes at most `len` bytes. */
#include <stdarg.h>
#include <string.h>

#include "lwip/opt.h"
#include "netif/ppp/ppp_opts.h"

int ppp_vslprintf(char* buf, int buflen, const char* fmt, va_list args);
int yxlwip_name_slprintf(char* buf, int buflen, const char* fmt, ...);

int yxlwip_name_slprintf(char* buf, int buflen, const char* fmt, ...) {
    va_list ap;
    int n = 0;
    va_start(ap, fmt);
    if (strcmp(fmt, "%.*v") == 0) {
        int len = va_arg(ap, int);
        const unsigned char* p = va_arg(ap, const unsigned char*);
        for (int i = 0; p && i < len && n < buflen - 1; ++i)
            buf[n++] = (char)(p[i] >= 0x20 && p[i] < 0x7f ? p[i] : '.');
        if (buflen > 0) buf[n] = 0;
    } else {
        n = ppp_vslprintf(buf, buflen, fmt, ap);
    }
    va_end(ap);
    return n;
}
