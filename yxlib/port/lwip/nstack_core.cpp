/* The console's TCP/IP stack on lwIP: start-up, the demultiplexer and timer
   steps, the stack's variables, the user table, debug output, and the hooks
   lwIP asks of the program (memory, time, random numbers, asserts). */
#include <stdio.h>
#include <string.h>

#include "lwip/init.h"
#include "lwip/timeouts.h"
#include "nstack_internal.h"
#include "yxfw_net.h"
#include "yxlwip_hooks.h"
#include "yxmem.h"
#include "yxstdlib.h"

struct net netstatic[MAXNETS];
unsigned bigbufs, bigbufsiz, lilbufs, lilbufsiz;
unsigned tcp_sendspace = 8192, tcp_recvspace = 8192;
int ifNumber;
ip_addr dns_servers[MAXDNSSERVERS];
void (*ns_console_sink)(const char* text);

static bool s_lwip_ready;
static unsigned s_dtraps;
static uint32_t s_rand_state = 0x9e3779b9u;

/* ---- Start-up and steps --------------------------------------------------- */

int ip_startup(void) {
    /* The pool's buffers are built in; a start that asks for bigger ones
       cannot be served. */
    if (bigbufsiz > PBUF_POOL_BUFSIZE) return -1;
    if (!s_lwip_ready) {
        /* Before lwIP draws its first local ports. */
        s_rand_state ^= swi_net_seed();
        if (!s_rand_state) s_rand_state = 0x9e3779b9u;
        lwip_init();
        s_lwip_ready = true;
    }
    for (int unit = 0; unit < MAXNETS; ++unit) {
        pppglue_init(unit);
        if (lwppp_create(unit) != 0) return -1;
    }
    return 0;
}

void pktdemux(void) {
    if (s_lwip_ready) nstack_modem_poll();
}

void inet_timer(void) {
    if (!s_lwip_ready) return;
    sys_check_timeouts();
    nstack_link_timer();
    nstack_sockets_timer();
}

uint32_t nstack_now_ms(void) {
    /* The network tick count runs with the millisecond timer. */
    return yxnet_cticks;
}

unsigned nstack_strnlen(const char* s, unsigned max) {
    unsigned n = 0;
    while (n < max && s[n]) ++n;
    return n;
}

/* ---- The user table ------------------------------------------------------ */

namespace {

const int kMaxUsers = 4;

struct user_entry {
    char name[MAXNAMELEN];
    char password[MAXSECRETLEN];
    bool used;
};

user_entry s_users[kMaxUsers];

bool fits(const char* s, unsigned cap) { return s && nstack_strnlen(s, cap) < cap; }

/* Compares every byte whatever the first difference, so the time taken
   does not tell how much of a guess was right. */
bool same_text(const char* a, const char* b, unsigned cap) {
    unsigned la = nstack_strnlen(a, cap), lb = nstack_strnlen(b, cap);
    unsigned diff = la ^ lb;
    for (unsigned i = 0; i < cap; ++i) {
        unsigned char ca = i < la ? (unsigned char)a[i] : 0;
        unsigned char cb = i < lb ? (unsigned char)b[i] : 0;
        diff |= (unsigned)(ca ^ cb);
    }
    return diff == 0;
}

user_entry* find_user(const char* name) {
    for (user_entry& u : s_users)
        if (u.used && strcmp(u.name, name) == 0) return &u;
    return nullptr;
}

}  // namespace

int add_user(char* user, char* password, long permissions) {
    (void)permissions;
    if (!fits(user, MAXNAMELEN) || !fits(password, MAXSECRETLEN)) return -1;
    user_entry* u = find_user(user);
    for (int i = 0; !u && i < kMaxUsers; ++i)
        if (!s_users[i].used) u = &s_users[i];
    if (!u) return -1;
    strcpy(u->name, user);
    strcpy(u->password, password);
    u->used = true;
    return 0;
}

int check_permit(char* user, char* password, int appcode, int flags) {
    (void)appcode;
    (void)flags;
    if (!fits(user, MAXNAMELEN) || !fits(password, MAXSECRETLEN)) return 0;
    user_entry* u = find_user(user);
    return u && same_text(u->password, password, MAXSECRETLEN) ? 1 : 0;
}

void users_clear(void) { memset(s_users, 0, sizeof s_users); }

extern "C" int nstack_user_secret(const char* user, unsigned char* out, int* len) {
    if (!fits(user, MAXNAMELEN)) return 0;
    user_entry* u = find_user(user);
    if (!u) return 0;
    unsigned n = (unsigned)strlen(u->password);
    memcpy(out, u->password, n);
    *len = (int)n;
    return 1;
}

/* ---- Debugging and console ------------------------------------------------ */

void dtrap(void) { ++s_dtraps; }

unsigned dtrap_count(void) { return s_dtraps; }

static void console_write(const char* format, va_list ap) {
    if (!ns_console_sink) return;
    char text[256];
    vsnprintf(text, sizeof text, format, ap);
    ns_console_sink(text);
}

int ns_printf(void* pio, const char* format, ...) {
    (void)pio;
    va_list ap;
    va_start(ap, format);
    console_write(format, ap);
    va_end(ap);
    return 0;
}

int ns_dprintf(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    console_write(format, ap);
    va_end(ap);
    return 0;
}

/* ---- Hooks of the lwIP build ------------------------------------------- */

/* Memory comes from the application's communication table, or from the
   library heap when the application left it empty. */
void* yxlwip_malloc(size_t size) {
    if (yx_comm_mem.malloc) return yx_comm_mem.malloc((unsigned)size);
    return yx_mem_func.malloc ? yx_mem_func.malloc((unsigned)size) : nullptr;
}

void* yxlwip_calloc(size_t count, size_t size) {
    if (size && count > (size_t)-1 / size) return nullptr;
    void* p = yxlwip_malloc(count * size);
    if (p) memset(p, 0, count * size);
    return p;
}

void yxlwip_free(void* ptr) {
    if (!ptr) return;
    if (yx_comm_mem.malloc) {
        if (yx_comm_mem.free) yx_comm_mem.free(ptr);
    } else if (yx_mem_func.free) {
        yx_mem_func.free(ptr);
    }
}

uint32_t yxlwip_rand(void) {
    /* xorshift32 from the firmware's seed, stirred with the clock: PPP's
       magic numbers, the first local ports and the initial sequence numbers
       need variety from one start to the next, not secrecy. */
    uint32_t& state = s_rand_state;
    state ^= nstack_now_ms() * 2654435761u;
    if (!state) state = 0x9e3779b9u;
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

/* The big buffers the network start set are the packet pool; its buffers
   are PBUF_POOL_BUFSIZE bytes, the big buffer size of the start. */
unsigned yxlwip_pool_limit(void) { return bigbufs; }

/* The little buffers are the heap's small packet buffers (acknowledgements,
   small datagrams and segments). */
unsigned yxlwip_small_limit(void) { return lilbufs; }
unsigned yxlwip_small_size(void) { return lilbufsiz; }

void yxlwip_assert(const char* msg, const char* file, int line) {
    (void)msg;
    (void)file;
    (void)line;
    dtrap();
}

extern "C" u32_t sys_now(void) { return nstack_now_ms(); }
extern "C" u32_t sys_jiffies(void) { return nstack_now_ms(); }
