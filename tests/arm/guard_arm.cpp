// The stack guard lets everything through that is not an overflow: a
// thread writes a heap block that lies right below its stack block (in
// the guarded pages) with every kind of store of both instruction sets,
// and uses its stack down to its last bytes. Each result is compared with
// the same work done by YxMain, whose guard lies elsewhere.
#include <stdint.h>
#include <string.h>

#include "harness.h"
#include "yxfw_os.h"
#include "yxmem.h"
#include "yxos/yxos_internal.h"

// The same in Thumb code (guard_thumb.cpp).
void store_forms_thumb(unsigned char* p);

namespace {

const int kBlock = 1024;
YX_THREAD* slot(int i) { return &_yx_thread_list[i]; }

// Stores of every width and addressing form, block transfers, a swap.
__attribute__((noinline)) void store_forms_arm(unsigned char* p) {
    for (int i = 0; i < 64; ++i) p[i] = (unsigned char)(i * 7);               // STRB
    for (int i = 0; i < 32; ++i) ((volatile uint16_t*)(p + 64))[i] = (uint16_t)(i * 4099);  // STRH
    for (int i = 0; i < 32; ++i) ((volatile uint32_t*)(p + 128))[i] = (uint32_t)i * 0x01010101u;
    memcpy(p + 256, p, 256);  // LDM and STM
    memset(p + 512, 0x5A, 200);
    uint32_t old = 0xC0FFEE;
    asm volatile("swp %0, %0, [%1]" : "+&r"(old) : "r"(p + 712) : "memory");
    ((volatile uint32_t*)(p + 716))[0] = old;
    volatile uint32_t* w = (volatile uint32_t*)(p + 720);
    uint32_t* q = (uint32_t*)(p + 800);
    asm volatile("str %1, [%0], #4\n\tstr %1, [%0, #4]!" : "+r"(q) : "r"(0x12345678u) : "memory");
    w[0] = (uint32_t)((unsigned char*)q - p);
    asm volatile("stmia %0, {%1, %2}" : : "r"(p + 900), "r"(0xAAAA5555u), "r"(0x5555AAAAu) : "memory");
}

unsigned char* g_below;  // the block below the timer's stack
void (*g_forms)(unsigned char*);
volatile bool g_done;

void timer_stores() {
    g_forms(g_below);
    g_done = true;
    YxTimerKill(0);
}

// The block is taken first and the timer's stack right after it, so the
// block lies in the pages the guard covers while the timer runs.
void check_forms(void (*forms)(unsigned char*)) {
    static unsigned char expect[kBlock];
    memset(expect, 0, sizeof expect);
    forms(expect);
    g_forms = forms;
    g_done = false;
    g_below = (unsigned char*)yx_mem_func.zimalloc(kBlock);
    YxTimerOptSet(0, 500, 0, timer_stores);
    YxTimerSet(0);
    const unsigned char* stack = (const unsigned char*)slot(H_THREAD_TMR0)->init_stack_ptr;
    CHECK(stack > g_below && stack - (g_below + kBlock) < 64);
    for (int i = 0; i < 100 && !g_done; ++i) YxThreadSleep(1);
    CHECK(g_done);
    CHECK_EQ(memcmp(g_below, expect, kBlock), 0);
    yx_mem_func.free(g_below);
}

}  // namespace

ARM_TEST(stores_below_the_stack_of_arm_code_are_carried_out) { check_forms(store_forms_arm); }

ARM_TEST(stores_below_the_stack_of_thumb_code_are_carried_out) { check_forms(store_forms_thumb); }

namespace {

// Recurses until fewer than margin bytes of the stack block are left.
int use_stack_to(const char* bottom, unsigned margin, int level) {
    volatile char buf[96];
    for (unsigned i = 0; i < sizeof buf; ++i) buf[i] = (char)level;
    if ((unsigned)((const char*)buf - bottom) < margin) return buf[3];
    return use_stack_to(bottom, margin, level + 1) + buf[5];
}

volatile int g_sum;

void timer_deep() {
    g_sum = use_stack_to((const char*)slot(H_THREAD_TMR1)->init_stack_ptr, 200, 1);
    g_done = true;
    YxTimerKill(1);
}

}  // namespace

ARM_TEST(a_stack_used_to_its_last_bytes_is_no_overflow) {
    g_done = false;
    YxTimerOptSet(1, 500, 0, timer_deep);
    YxTimerSet(1);
    for (int i = 0; i < 100 && !g_done; ++i) YxThreadSleep(1);
    CHECK(g_done);
    CHECK(g_sum > 0);
}
