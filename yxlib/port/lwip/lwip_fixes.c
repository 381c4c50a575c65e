/* Corrections built into the YX40 lwIP build (the source stays as Debian
   ships it; lwip.cmake points the calls here).

   The packet buffer pool: lwIP's pools come from the program's allocator
   (MEMP_MEM_MALLOC), which knows no counts, so pbuf.c's pool allocations
   come here and are counted against yxlwip_pool_limit(); past it the
   allocation fails as from an exhausted pool (the packet is dropped).


   When a peer answers a CHAP challenge, chap-new.c copies the peer's name
   out of the packet with ppp_slprintf("%.*v", len, name). lwIP's formatter
   measures a precision-limited string with strlen first, so it reads past
   the end of the name, which the packet does not terminate, and off the end
   of the receive buffer. This formatter takes at most `len` bytes. */
#include <stdarg.h>
#include <string.h>

#include "lwip/opt.h"
#include "lwip/mem.h"
#include "lwip/memp.h"
#include "lwip/pbuf.h"
#include "lwip/udp.h"
#include "netif/ppp/ppp_opts.h"
#include "netif/ppp/ppp_impl.h"
#include "netif/ppp/pppos.h"
#include "yxlwip_hooks.h"
#include "yxlwip_ppp_hooks.h"

void* yxlwip_memp_malloc(memp_t type);
void yxlwip_memp_free(memp_t type, void* mem);

static unsigned s_pool_in_use;

void* yxlwip_memp_malloc(memp_t type) {
    if (type != MEMP_PBUF_POOL) return memp_malloc(type);
    unsigned limit = yxlwip_pool_limit();
    if (limit && s_pool_in_use >= limit) return NULL;
    void* p = memp_malloc(type);
    if (p) ++s_pool_in_use;
    return p;
}

void yxlwip_memp_free(memp_t type, void* mem) {
    if (type == MEMP_PBUF_POOL && mem && s_pool_in_use) --s_pool_in_use;
    memp_free(type, mem);
}

unsigned yxlwip_pool_in_use(void) { return s_pool_in_use; }

/* Small packet buffers: pbuf.c's heap buffers (PBUF_RAM) come here. Those
   whose packet bytes fit yxlwip_small_size() are counted against
   yxlwip_small_limit(); past it the allocation fails as an exhausted pool
   does. Each block carries a tag that says whether it was counted, since a
   free does not tell the size. The tag is 8 bytes, so the packet keeps the
   alignment the allocator gives a block. With the C library's allocator
   lwIP never trims a block, so a trim keeps it whole. */
typedef struct {
    unsigned small;
    unsigned unused;
} yxlwip_tag;

void* yxlwip_pbuf_mem_malloc(mem_size_t size);
void yxlwip_pbuf_mem_free(void* mem);
void* yxlwip_pbuf_mem_trim(void* mem, mem_size_t size);

static unsigned s_small_in_use;

void* yxlwip_pbuf_mem_malloc(mem_size_t size) {
    const unsigned small = size <= LWIP_MEM_ALIGN_SIZE(sizeof(struct pbuf)) + yxlwip_small_size();
    const unsigned limit = yxlwip_small_limit();
    if (small && limit && s_small_in_use >= limit) return NULL;
    yxlwip_tag* tag = (yxlwip_tag*)mem_malloc((mem_size_t)(sizeof *tag + size));
    if (!tag) return NULL;
    tag->small = small;
    s_small_in_use += small;
    return tag + 1;
}

void yxlwip_pbuf_mem_free(void* mem) {
    if (!mem) return;
    yxlwip_tag* tag = (yxlwip_tag*)mem - 1;
    if (tag->small && s_small_in_use) --s_small_in_use;
    mem_free(tag);
}

void* yxlwip_pbuf_mem_trim(void* mem, mem_size_t size) {
    (void)size;
    return mem;
}

unsigned yxlwip_small_in_use(void) { return s_small_in_use; }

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

/* A frame that ends right after its protocol field has no data buffer yet
   (in_tail is allocated with the first data byte). Before its closing flag
   reaches pppos_input, the frame is put back one state, so the flag drops
   it as an incomplete packet (and counts it) instead of dispatching it. */
void yxlwip_pppos_input(ppp_pcb* ppp, const u8_t* data, int len) {
    pppos_pcb* pppos = (pppos_pcb*)ppp->link_ctx_cb;
    while (len > 0) {
        const u8_t* flag = (const u8_t*)memchr(data, PPP_FLAG, (size_t)len);
        const int run = flag ? (int)(flag - data) : len;
        if (run > 0) pppos_input(ppp, (u8_t*)data, run);
        if (!flag) return;
        if (pppos->in_state == PDDATA && pppos->in_tail == NULL) pppos->in_state = PDPROTOCOL2;
        pppos_input(ppp, (u8_t*)flag, 1);
        data = flag + 1;
        len -= run + 1;
    }
}

/* DNS replies: dns.c registers its receive function through here; each
   datagram from a server is counted before dns.c sees it. dns.c reports a
   lookup that ends without an address the same way whether the server
   answered "no such name" or never answered; the count tells them apart. */
static udp_recv_fn s_dns_recv;
static unsigned s_dns_replies;

static void count_dns_reply(void* arg, struct udp_pcb* pcb, struct pbuf* p, const ip_addr_t* addr, u16_t port) {
    ++s_dns_replies;
    s_dns_recv(arg, pcb, p, addr, port);
}

void yxlwip_dns_udp_recv(struct udp_pcb* pcb, udp_recv_fn recv, void* recv_arg) {
    s_dns_recv = recv;
    udp_recv(pcb, recv ? count_dns_reply : NULL, recv_arg);
}

unsigned yxlwip_dns_replies(void) { return s_dns_replies; }
