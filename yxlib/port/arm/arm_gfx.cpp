// Line kernels of the blitters and fills on the console's processor; see
// arm_gfx.h. The block loops are ARM assembly: the compiler neither keeps
// eight words in registers nor uses LDM/STM for them on its own.
#include "arm_gfx.h"

#include <string.h>

namespace {

bool aligned4(const void* p) { return ((uintptr_t)p & 3) == 0; }

// Words at addresses known to be word-aligned: one LDR or STR each.
uint32_t load32(const void* p) {
    uint32_t w;
    memcpy(&w, __builtin_assume_aligned(p, 4), 4);
    return w;
}
void store32(void* p, uint32_t w) { memcpy(__builtin_assume_aligned(p, 4), &w, 4); }

}  // namespace

void yxarm_copy_blocks(uint8_t* d, const uint8_t* s, size_t n) {
    asm volatile(
        "   subs %2, %2, #32\n"
        "   bcc 2f\n"
        "1: ldmia %1!, {r3-r10}\n"
        "   stmia %0!, {r3-r10}\n"
        "   subs %2, %2, #32\n"
        "   bcs 1b\n"
        "2: tst %2, #16\n"
        "   ldmneia %1!, {r3-r6}\n"
        "   stmneia %0!, {r3-r6}\n"
        : "+r"(d), "+r"(s), "+r"(n)
        :
        : "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10", "memory", "cc");
}

void yxarm_fill_blocks(uint8_t* d, uint32_t w, size_t n) {
    asm volatile(
        "   mov r3, %1\n"
        "   mov r4, %1\n"
        "   mov r5, %1\n"
        "   mov r6, %1\n"
        "   mov r7, %1\n"
        "   mov r8, %1\n"
        "   mov r9, %1\n"
        "   mov r10, %1\n"
        "1: stmia %0!, {r3-r10}\n"
        "   subs %2, %2, #32\n"
        "   bne 1b\n"
        : "+r"(d), "+r"(w), "+r"(n)
        :
        : "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10", "memory", "cc");
}

namespace {

// 16-byte blocks of bytes turned end for end: d (word-aligned) gets the
// bytes that end at s_end (word-aligned), last first; n a multiple of 16.
void reverse8_blocks(uint8_t* d, const uint8_t* s_end, size_t n) {
    const uint32_t odd_bytes = 0x00FF00FFu;
    asm volatile(
        "1: ldmdb %1!, {r3-r6}\n"
        // Each word's bytes turned: bytes 1 and 3 come from x ror 8, bytes
        // 0 and 2 from x ror 24; y = (x ror 8) ^ (((x ^ (x ror 16)) ror 8) & 0x00FF00FF).
        "   eor ip, r6, r6, ror #16\n"
        "   and ip, %3, ip, ror #8\n"
        "   eor r7, ip, r6, ror #8\n"
        "   eor ip, r5, r5, ror #16\n"
        "   and ip, %3, ip, ror #8\n"
        "   eor r8, ip, r5, ror #8\n"
        "   eor ip, r4, r4, ror #16\n"
        "   and ip, %3, ip, ror #8\n"
        "   eor r9, ip, r4, ror #8\n"
        "   eor ip, r3, r3, ror #16\n"
        "   and ip, %3, ip, ror #8\n"
        "   eor r10, ip, r3, ror #8\n"
        "   stmia %0!, {r7-r10}\n"
        "   subs %2, %2, #16\n"
        "   bne 1b\n"
        : "+r"(d), "+r"(s_end), "+r"(n)
        : "r"(odd_bytes)
        : "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10", "ip", "memory", "cc");
}

// The same for halfwords: each word's halves swapped.
void reverse16_blocks(uint8_t* d, const uint8_t* s_end, size_t n) {
    asm volatile(
        "1: ldmdb %1!, {r3-r6}\n"
        "   mov r7, r6, ror #16\n"
        "   mov r8, r5, ror #16\n"
        "   mov r9, r4, ror #16\n"
        "   mov r10, r3, ror #16\n"
        "   stmia %0!, {r7-r10}\n"
        "   subs %2, %2, #16\n"
        "   bne 1b\n"
        : "+r"(d), "+r"(s_end), "+r"(n)
        :
        : "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10", "memory", "cc");
}

// Source words lined up with a word-aligned destination when the source
// stands `off` (1 to 3) bytes past a word boundary: each destination word
// is put together from two aligned source words. The first and the last
// aligned word may hold bytes before or after the source's; an aligned word
// never crosses a page, so reading them is safe, and they are not used.
struct ShiftedSource {
    const uint8_t* at;  // the aligned word after the one in `low`
    uint32_t low;
    unsigned right, left;  // shifts in bits
    ShiftedSource(const uint8_t* s, unsigned off)
        : at(s - off + 4), low(load32(s - off)), right(8 * off), left(32 - 8 * off) {}
    uint32_t next() {
        const uint32_t high = load32(at);
        at += 4;
        const uint32_t w = (low >> right) | (high << left);
        low = high;
        return w;
    }
};

}  // namespace

void yxarm_fill(void* dst, uint32_t pattern, size_t n) {
    uint8_t* d = (uint8_t*)dst;
    for (; n > 0 && !aligned4(d); n--, d++) *d = (uint8_t)(pattern >> (8 * ((uintptr_t)d & 3)));
    const size_t blocks = n & ~(size_t)31;
    if (blocks) {
        yxarm_fill_blocks(d, pattern, blocks);
        d += blocks;
        n -= blocks;
    }
    for (; n >= 4; n -= 4, d += 4) store32(d, pattern);
    for (; n > 0; n--, d++) *d = (uint8_t)(pattern >> (8 * ((uintptr_t)d & 3)));
}

void yxarm_reverse8(uint8_t* dp, const uint8_t* sp, int n) {
    int i = 0;
    for (; i < n && !aligned4(dp + i); i++) dp[i] = sp[n - 1 - i];
    const uint8_t* end = sp + (n - i);  // the source still to take ends here
    if (aligned4(end)) {
        const int blocks = (n - i) & ~15;
        if (blocks) {
            reverse8_blocks(dp + i, end, (size_t)blocks);
            i += blocks;
        }
    }
    for (; i < n; i++) dp[i] = sp[n - 1 - i];
}

void yxarm_reverse16(uint16_t* dp, const uint16_t* sp, int n) {
    int i = 0;
    for (; i < n && !aligned4(dp + i); i++) dp[i] = sp[n - 1 - i];
    const uint16_t* end = sp + (n - i);
    if (aligned4(end)) {
        const int blocks = (n - i) & ~7;
        if (blocks) {
            reverse16_blocks((uint8_t*)(dp + i), (const uint8_t*)end, (size_t)blocks * 2);
            i += blocks;
        }
    }
    for (; i < n; i++) dp[i] = sp[n - 1 - i];
}


// ---- Whole rectangles (arm_rect.S) --------------------------------------------

// What the rectangle loops of arm_rect.S read; its offsets are set there.
struct yxarm_rect_plan {
    int32_t dstep, sstep;  // from the end of a line to the start of the next
    int32_t head, tail;    // code bytes of the byte steps not taken
    int32_t words;
    uint32_t keys;
    const void* loop;
};

extern "C" {
void yxarm_copy_rect_run(uint8_t* d, const uint8_t* s, int lines, const yxarm_rect_plan* plan);
void yxarm_keyed_rect_run(uint8_t* d, const uint8_t* s, int lines, const yxarm_rect_plan* plan);
extern const void* const yxarm_copy_rect_loops[4][10];
extern const void* const yxarm_keyed_rect_loops[3][4];
}

namespace {

// A line cut into bytes before the destination's word boundary, whole
// words and bytes after them; the same for every line, as the pitches are
// whole words. step_bytes: code bytes of one byte step of the loops.
// Returns the source offset of the words within their word.
unsigned plan_line(yxarm_rect_plan* p, const uint8_t* d, const uint8_t* s, size_t n, long dpitch,
                   long spitch, int step_bytes) {
    size_t head = (0u - (uintptr_t)d) & 3;
    if (head > n) head = n;
    const size_t tail = (n - head) & 3;
    p->words = (int32_t)((n - head) >> 2);
    p->head = (int32_t)(3 - head) * step_bytes;
    p->tail = (int32_t)(3 - tail) * step_bytes;
    p->dstep = (int32_t)(dpitch - (long)n);
    p->sstep = (int32_t)(spitch - (long)n);
    return (unsigned)(((uintptr_t)s + head) & 3);
}

}  // namespace

void yxarm_copy_rect(uint8_t* d, const uint8_t* s, size_t n, int lines, long dpitch, long spitch) {
    if (lines <= 0 || n == 0) return;
    yxarm_rect_plan p;
    const unsigned c = plan_line(&p, d, s, n, dpitch, spitch, 8);
    p.keys = 0;
    p.loop = yxarm_copy_rect_loops[c][p.words > 8 ? 9 : p.words];
    yxarm_copy_rect_run(d, s, lines, &p);
}

void yxarm_keyed8_rect(uint8_t* d, const uint8_t* s, size_t n, int lines, long dpitch, long spitch,
                       uint8_t key) {
    if (lines <= 0 || n == 0) return;
    yxarm_rect_plan p;
    const unsigned c = plan_line(&p, d, s, n, dpitch, spitch, 16);
    p.keys = key * 0x01010101u;
    // The loops by key kind: the key 0, one below 0x80, one above.
    p.loop = yxarm_keyed_rect_loops[key == 0 ? 0 : key < 0x80 ? 1 : 2][c];
    yxarm_keyed_rect_run(d, s, lines, &p);
}
