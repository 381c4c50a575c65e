// Line kernels of the blitters and fills on the console's processor; see
// arm_gfx.h. The block loops are ARM assembly: the compiler neither keeps
// eight words in registers nor uses LDM/STM for them on its own.
#include "arm_gfx.h"

#include <stddef.h>
#include <string.h>

namespace {

bool aligned4(const void* p) { return ((uintptr_t)p & 3) == 0; }

// Words at addresses known to be word-aligned: one STR each.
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

// ---- Whole rectangles (arm_rect.S) --------------------------------------------

// What the rectangle loops of arm_rect.S read; its offsets are set there.
struct yxarm_rect_plan {
    int32_t dstep, sstep;  // from the end of a line to the start of the next
    int32_t head, tail;    // code bytes of the byte steps not taken
    int32_t words;
    uint32_t keys;
    const void* loop;
};
// The offsets arm_rect.S reads the plan at (PLAN_DSTEP .. PLAN_LOOP, and
// the keyed loops copy PLAN_FIELDS words of it).
static_assert(offsetof(yxarm_rect_plan, head) == 8 && offsetof(yxarm_rect_plan, words) == 16 &&
                  offsetof(yxarm_rect_plan, keys) == 20 && offsetof(yxarm_rect_plan, loop) == 24 &&
                  sizeof(yxarm_rect_plan) == 7 * 4,
              "the plan's layout is the one arm_rect.S reads");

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
