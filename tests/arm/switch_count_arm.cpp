// Instructions per task switch pair and per resource hand-off on the
// processor. Run under qemu with -icount shift=0, where machine time
// advances one nanosecond per instruction: the millisecond count then
// counts millions of instructions. (bench/arm-switch-count.sh runs it.)
#include <stdio.h>

#include "yxfw_os.h"
#include "yxos/yxos_internal.h"

namespace {

const unsigned kPairs = 200000;
volatile unsigned g_sink;

YX_THREAD* slot(int i) { return &_yx_thread_list[i]; }

void switch_to(int i) {
    ARMDisableInterrupt();
    _yx_highest_thread = slot(i);
    YxTaskSW();
    ARMEnableInterrupt();
}

void partner_switch() {
    for (;;) switch_to(H_THREAD_YXMAIN);
}

void partner_handoff() {
    for (;;) {
        _yx_os_res_lock(YXOS_RESID_GDI);
        switch_to(H_THREAD_YXMAIN);
        _yx_os_res_unlock(YXOS_RESID_GDI);
    }
}

// Instructions of one loop body: milliseconds are millions of instructions.
long per_pass(unsigned t0, unsigned t1, unsigned passes) {
    return (long)((unsigned long long)(t1 - t0) * 1000000ull / passes);
}

long empty_loop() {
    unsigned t0 = YxTickCountGet();
    for (unsigned i = 0; i < kPairs; ++i) g_sink = i;
    return per_pass(t0, YxTickCountGet(), kPairs);
}

long switch_pairs() {
    YxTimerOptSet(0, 500, 0, partner_switch);
    YxTimerSet(0);
    YxThreadSleep(2);
    unsigned t0 = YxTickCountGet();
    for (unsigned i = 0; i < kPairs; ++i) switch_to(H_THREAD_TMR0);
    long r = per_pass(t0, YxTickCountGet(), kPairs);
    YxTimerKill(0);
    return r;
}

long handoffs() {
    YxTimerOptSet(1, 500, 0, partner_handoff);
    YxTimerSet(1);
    YxThreadSleep(2);
    unsigned t0 = YxTickCountGet();
    for (unsigned i = 0; i < kPairs; ++i) {
        _yx_os_res_lock(YXOS_RESID_GDI);
        switch_to(H_THREAD_TMR1);
        _yx_os_res_unlock(YXOS_RESID_GDI);
    }
    long r = per_pass(t0, YxTickCountGet(), kPairs);
    YxTimerKill(1);
    return r;
}

}  // namespace

void YxMain(void*) {
    long base = empty_loop();
    long sw = switch_pairs() - base;
    long ho = handoffs() - base;
    // One pass of the hand-off loop holds two hand-offs and six switches.
    printf("instructions per task switch pair: %ld (one switch %ld)\n", sw, sw / 2);
    printf("instructions per resource hand-off cycle: %ld (per hand-off %ld)\n", ho, ho / 2);
}
