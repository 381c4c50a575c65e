// Console programs that go wrong on purpose on the processor, one per
// build of this file (VERDICT_CASE selects it): stack overflows of every
// kind of frame and deadlocks. Each must end the run with the host
// runner's status and report (tests/arm/CMakeLists.txt names them).
#include "yxlib.h"
#include "yxmem.h"
#include "yxos/yxos_internal.h"

namespace {

// A timer callback's recursion: each level a 264-byte frame, all of it
// written, and a firmware call, as real code does.
[[maybe_unused]] int frames_264(int levels) {
    volatile char buf[264 - 8];  // with the saved registers, 264 bytes
    for (unsigned i = 0; i < sizeof buf; ++i) buf[i] = (char)levels;
    YxTickCountGet();
    if (levels == 0) return buf[0];
    return frames_264(levels - 1) + buf[7];
}

[[maybe_unused]] void recurse_1000() { frames_264(1000); }

// Frames that write only their saved registers and one word at the top of
// a 264-byte buffer: they step over any single guard word. No firmware
// call on the way.
[[maybe_unused]] int sparse_frames(int levels) {
    volatile int buf[64];
    buf[63] = levels;
    if (levels == 0) return buf[63];
    return sparse_frames(levels - 1) + buf[63];
}

// A recursion far deeper than any stack, without any firmware call.
[[maybe_unused]] int runaway(int levels) {
    volatile char buf[64];
    buf[0] = (char)levels;
    if (levels == 0) return buf[0];
    return runaway(levels - 1) + buf[0];
}

// Frames larger than the guard, of which only one word is written: they
// leap over it, and the thread is stopped at the latest where its writes
// meet the read-only code below all stacks.
[[maybe_unused]] int leaping_frames(int levels) {
    volatile int buf[3000];
    buf[2999] = levels;
    if (levels == 0) return buf[2999];
    return leaping_frames(levels - 1) + buf[2999];
}

[[maybe_unused]] void leap() { leaping_frames(1 << 20); }

// Runs a little past the bottom of the stack block and comes straight
// back: no interrupt is likely to see it, only the guard does.
[[maybe_unused]] int excursion(const char* bottom, int levels) {
    volatile int buf[16];
    buf[15] = levels;
    if ((const char*)buf < bottom - 200) return buf[15];
    return excursion(bottom, levels + 1) + buf[15];
}

[[maybe_unused]] void hold_fio_wait_net() {
    _yx_os_res_lock(YXOS_RESID_FIO);
    YxThreadSleep(4);
    _yx_os_res_lock(YXOS_RESID_NET);
}

[[maybe_unused]] void hold_net_wait_gdi() {
    _yx_os_res_lock(YXOS_RESID_NET);
    YxThreadSleep(4);
    _yx_os_res_lock(YXOS_RESID_GDI);
}

}  // namespace

extern "C" void YxMain(void*) {
#if VERDICT_CASE == 1  // timer 0 recurses 1000 levels deep on its 4 KiB stack
    YxTimerOptSet(0, 100, 0, recurse_1000);
    YxTimerSet(0);
    for (;;) YxThreadSleep(100);
#elif VERDICT_CASE == 2  // frames that write a few words, in YxMain
    sparse_frames(1 << 20);
#elif VERDICT_CASE == 3  // a recursion without end
    runaway(1 << 30);
#elif VERDICT_CASE == 7  // frames larger than the guard, in timer 1
    YxTimerOptSet(1, 100, 0, leap);
    YxTimerSet(1);
    for (;;) YxThreadSleep(100);
#elif VERDICT_CASE == 8  // a short excursion below YxMain's stack, then YxMain returns
    excursion((const char*)_yx_thread_list[H_THREAD_YXMAIN].init_stack_ptr, 0);
#elif VERDICT_CASE == 4  // YxMain holds GDI and waits for FIO, timer 0 holds FIO
                         // and waits for NET, timer 1 holds NET and waits for GDI
    _yx_os_res_lock(YXOS_RESID_GDI);
    YxTimerOptSet(0, 500, 0, hold_fio_wait_net);
    YxTimerOptSet(1, 500, 0, hold_net_wait_gdi);
    YxTimerSet(0);
    YxTimerSet(1);
    YxThreadSleep(2);
    _yx_os_res_lock(YXOS_RESID_FIO);
#elif VERDICT_CASE == 5  // a lock taken twice
    _yx_os_res_lock(YXOS_RESID_FIO);
    _yx_os_res_lock(YXOS_RESID_FIO);
#elif VERDICT_CASE == 6  // the heap lock held while calling malloc
    _yx_os_res_lock(YXOS_RESID_MEM);
    yx_mem_func.malloc(16);
#endif
}
