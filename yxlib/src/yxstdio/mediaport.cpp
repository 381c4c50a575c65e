/* Port of the storage stack: the chip port hooks, the clock, delay and
 * initialisation hooks, storage memory and random numbers, and the byte and
 * string helpers the storage code uses instead of the C library. */
#include <stdlib.h>

#include "media_internal.h"

#ifdef YX_WORKBENCH
#include "yxsmc.h"
#else
#include "yxfw_card.h"
#include "yxmem.h"
#endif

YX_BEGIN_C

void (*sm_write_yx40)(ubyte data);
ubyte (*sm_read_yx40)(void);
void (*sm_busy_yx40)(void);
void (*sm_read_en_yx40)(void);
void (*sm_read_dis_yx40)(void);
void (*SM_ALE_EN)(int drv_no);
void (*SM_ALE_DIS)(int drv_no);
void (*SM_CLE_EN)(int drv_no);
void (*SM_CLE_DIS)(int drv_no);
void (*SM_CHIP_EN)(int drv_no);
void (*SM_CHIP_DIS)(int drv_no);
void (*SM_WP_DIS)(void);
void (*SM_WP_EN)(void);

#define sm_hook_set(hook, slot) ((hook) = reinterpret_cast<decltype(hook)>(slot))

void sm_PortHooksSet(const SM_PORT_FN table[SM_PORT_HOOK_COUNT]) {
    sm_hook_set(sm_write_yx40, table[0]);
    sm_hook_set(sm_read_yx40, table[1]);
    sm_hook_set(sm_busy_yx40, table[2]);
    sm_hook_set(sm_read_en_yx40, table[3]);
    sm_hook_set(sm_read_dis_yx40, table[4]);
    sm_hook_set(SM_ALE_EN, table[5]);
    sm_hook_set(SM_ALE_DIS, table[6]);
    sm_hook_set(SM_CLE_EN, table[7]);
    sm_hook_set(SM_CLE_DIS, table[8]);
    sm_hook_set(SM_CHIP_EN, table[9]);
    sm_hook_set(SM_CHIP_DIS, table[10]);
    sm_hook_set(SM_WP_DIS, table[11]);
    sm_hook_set(SM_WP_EN, table[12]);
}

/* ---- Hooks of the port ---------------------------------------------------- */

int smfsUserInit(void) {
    return 0;
}

/* The PC tools stamp what they write with the PC's local time; on the
   console the firmware's clock dates the entries. A machine without a clock
   to read (the deterministic clock of the host port, the ARM board) stamps
   the fixed date 2000-01-01 00:00:00: an all-zero record would be the
   invalid FAT date 1980-00-00, and a fixed one keeps runs reproducible. */
int smfsGetTime(ubyte* p_time) {
#ifdef YX_WORKBENCH
    return yxsmc_local_time(p_time);
#else
    if (swi_fs_time(p_time) == 1) return 1;
    static const ubyte kFixedDate[8] = {0, 0, 0, 0, 1, 1, 2000 & 0xFF, 2000 >> 8};
    for (int i = 0; i < 8; i++) p_time[i] = kFixedDate[i];
    return 1;
#endif
}

void smfsWaitUSec(udword usec) {
    for (udword outer = 0; outer < usec; outer++) {
        for (int inner = 0; inner < 30; inner++) __asm__ volatile("");
    }
}

/* ---- Memory and random numbers -------------------------------------------- */

void* sm_Malloc(unsigned size) {
#ifdef YX_WORKBENCH
    return yxsmc_malloc(size);
#else
    return yx_mem_func.malloc ? yx_mem_func.malloc(size) : NULL;
#endif
}

void sm_Free(void* p) {
    if (!p) return;
#ifdef YX_WORKBENCH
    yxsmc_free(p);
#else
    if (yx_mem_func.free) yx_mem_func.free(p);
#endif
}

/* The runtime library's generator seeds and draws the free-block search. */
int sm_Random(void) {
    return rand();
}

void sm_Srand(unsigned seed) {
    srand(seed);
}

/* ---- Byte and string helpers ------------------------------------------------ */

/* The storage stack moves whole sectors through these: eight bytes at a
   time where the length allows, then byte by byte. */
typedef unsigned long long sm_word;

static inline sm_word sm_load(const ubyte* p) {
    sm_word w;
    __builtin_memcpy(&w, p, sizeof w);
    return w;
}

int sm_memcmp(const void* a, const void* b, udword n) {
    const ubyte* pa = static_cast<const ubyte*>(a);
    const ubyte* pb = static_cast<const ubyte*>(b);
    if (n == 0) return 0;
    udword i = 0;
    while (i + sizeof(sm_word) < n && sm_load(pa + i) == sm_load(pb + i)) i += sizeof(sm_word);
    while (i < n - 1 && pa[i] == pb[i]) i++;
    return (int)pa[i] - (int)pb[i];
}

void* sm_memcpy(void* dst, const void* src, udword n) {
    ubyte* d = static_cast<ubyte*>(dst);
    const ubyte* s = static_cast<const ubyte*>(src);
    udword i = 0;
    for (; i + sizeof(sm_word) <= n; i += sizeof(sm_word)) {
        const sm_word w = sm_load(s + i);
        __builtin_memcpy(d + i, &w, sizeof w);
    }
    for (; i < n; i++) d[i] = s[i];
    return dst;
}

void* sm_memset(void* dst, int val, udword n) {
    ubyte* d = static_cast<ubyte*>(dst);
    const sm_word w = 0x0101010101010101ull * (ubyte)val;
    udword i = 0;
    for (; i + sizeof(sm_word) <= n; i += sizeof(sm_word)) __builtin_memcpy(d + i, &w, sizeof w);
    for (; i < n; i++) d[i] = (ubyte)val;
    return dst;
}

int sm_strcmp(const ubyte* a, const ubyte* b) {
    udword i = 0;
    while (a[i] == b[i] && b[i] != 0) i++;
    if (a[i] == b[i]) return 0;
    return a[i] < b[i] ? -1 : 1;
}

ubyte* sm_strcpy(ubyte* dst, const ubyte* src) {
    udword i = 0;
    do {
        dst[i] = src[i];
    } while (src[i++] != 0);
    return dst;
}

udword sm_strlen(const ubyte* s) {
    udword n = 0;
    while (s[n] != 0) n++;
    return n;
}

YX_END_C
