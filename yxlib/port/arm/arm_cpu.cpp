// Processor services of the ARM port: IRQ masking on the CPSR, the task
// switch (thread context and interrupt exit), the interrupt dispatcher and
// what happens when a thread entry returns or the processor faults.
#include <stdint.h>
#include <stdio.h>

#include <string.h>

#include "arm_board.h"
#include "arm_mmu.h"
#include "arm_port.h"
#include "arm_run.h"
#include "fw_deadlock.h"
#include "yxfw_os.h"
#include "yxos/yxos_internal.h"

extern "C" void _yxarm_swap(int** save_sp, int* load_sp);
extern "C" [[noreturn]] void _yxarm_load(int* load_sp);

namespace {

const unsigned kIrqBit = 0x80;
bool s_in_irq = false;
bool s_switch_wanted = false;

unsigned read_cpsr() {
    unsigned v;
    asm volatile("mrs %0, cpsr" : "=r"(v));
    return v;
}

void write_cpsr_c(unsigned v) { asm volatile("msr cpsr_c, %0" : : "r"(v) : "memory", "cc"); }

// ---- Stack guard: the MMU guards the running thread's block ---------------

// Decimal digits of v at the end of buf; returns where they start.
char* decimal(char* end, unsigned v) {
    do {
        *--end = (char)('0' + v % 10);
        v /= 10;
    } while (v);
    return end;
}

// Follows the thread that is about to run.
void guard_enter(const YX_THREAD* t) {
    if (t)
        yxarm_guard_arm(t->init_stack_ptr, t->t_id);
    else
        yxarm_guard_disarm();
}

// The stack pointer of an interrupted thread must lie in its block. (The
// frame a switch saves is written while the thread's guard still stands.)
void check_stack(const char* sp) {
    const char* bottom = yxarm_guard_bottom();
    if (bottom && sp < bottom) yxarm_stack_overflow(yxarm_guard_slot());
}

// _os_stack_copy lifts the guard: the block it guarded is about to be
// freed. The first interrupt on the new block guards it again.
void rearm_after_stack_move(const int* sp) {
    const YX_THREAD* t = _yx_cur_thread;
    if (yxarm_guard_bottom() || !t || !t->init_stack_ptr) return;
    if (sp >= t->init_stack_ptr && (const char*)sp <= (const char*)t->init_stack_ptr + t->stk_size) guard_enter(t);
}

// While the idle thread runs, every other thread may wait for good; the
// report is written here, on the interrupt stack (the idle thread's own is
// far too small for it).
void check_deadlock() {
    if (_yx_cur_thread != &_yx_thread_list[H_THREAD_IDLE] || !yxfw_kernel_deadlocked()) return;
    static char text[1024] = "yxarm: deadlock: every thread waits and none can wake another\n";
    size_t n = strlen(text);
    yxfw_deadlock_describe(text + n, sizeof text - n);
    yxarm_semihost_write(text);
    yxarm_run_end(YXRUN_EXIT_DEADLOCK);
}

// Marks the switch to _yx_highest_thread done in the slot table; returns
// the thread that leaves, or null when the current one stays. The guard
// moves to the new thread once the old one's frame is saved.
YX_THREAD* account_switch() {
    YX_THREAD* prev = _yx_cur_thread;
    YX_THREAD* next = _yx_highest_thread;
    if (!next) return nullptr;
    if (prev && prev->t_state == YXOS_STAT_RUN) prev->t_state = YXOS_STAT_READY;
    next->t_state = YXOS_STAT_RUN;
    next->t_run_tick = 0;
    if (prev == next) return nullptr;
    _yx_cur_thread = next;
    return prev;
}

}  // namespace

void yxarm_stack_overflow(int slot) {
    char text[96] = "yxarm: stack overflow in slot ";
    char num[12];
    size_t n = strlen(text);
    text[n++] = (char)('0' + (slot & 7));
    const char* mid = ": its ";
    for (const char* c = mid; *c; ++c) text[n++] = *c;
    unsigned size = slot >= 0 && slot < YXOS_MAX_THREADS ? (unsigned)_yx_thread_list[slot].stk_size : 0;
    for (const char* c = decimal(num + sizeof num, size); c < num + sizeof num; ++c) text[n++] = *c;
    const char* tail = "-byte stack is used up\n";
    for (const char* c = tail; *c; ++c) text[n++] = *c;
    text[n] = 0;
    yxarm_semihost_write(text);
    yxarm_run_end(YXRUN_EXIT_OVERFLOW);
}

// Called by _yxarm_swap on the interrupt stack, between saving the old
// thread's frame and resuming the new one's.
extern "C" void yxarm_guard_enter(void) { guard_enter(_yx_cur_thread); }

// Called by _os_stack_copy before the running stack moves to a new block.
extern "C" void yxarm_stack_moving(void) { yxarm_guard_disarm(); }

void ARMDisableInterrupt(void) { write_cpsr_c(read_cpsr() | kIrqBit); }

void ARMEnableInterrupt(void) { write_cpsr_c(read_cpsr() & ~kIrqBit); }

int _os_irq_masked(void) { return (read_cpsr() & kIrqBit) != 0; }

// In an interrupt handler the switch is only noted: the interrupt exit
// resumes the chosen thread's frame. Elsewhere interrupts stay masked from
// the choice to the resumed frame, whatever the caller left them: an
// interrupt in between would find the new thread current on the old one's
// stack, or the guard half moved, and take its frame for an overflow.
void YxTaskSW(void) {
    if (s_in_irq) {
        s_switch_wanted = true;
        return;
    }
    const bool was_masked = _os_irq_masked() != 0;
    ARMDisableInterrupt();
    YX_THREAD* cur = _yx_cur_thread;
    if (account_switch()) _yxarm_swap(&cur->stack_ptr, _yx_cur_thread->stack_ptr);
    if (!was_masked) ARMEnableInterrupt();
}

void yxarm_first_switch(void) {
    YX_THREAD* next = _yx_highest_thread;
    guard_enter(next);
    _yx_cur_thread = next;
    next->t_state = YXOS_STAT_RUN;
    next->t_run_tick = 0;
    _yxarm_load(next->stack_ptr);
}

extern "C" int* yxarm_irq(int* frame) {
    // Also a thread that never gives up the processor, and frames that
    // leap over the guard, are caught here at the latest.
    check_stack((const char*)frame);
    rearm_after_stack_move(frame);
    check_deadlock();
    s_in_irq = true;
    s_switch_wanted = false;
    yxarm_dispatch_interrupts();
    s_in_irq = false;
    if (!s_switch_wanted) return frame;
    YX_THREAD* cur = _yx_cur_thread;
    YX_THREAD* prev = account_switch();
    if (!prev) return frame;
    cur->stack_ptr = frame;
    guard_enter(_yx_cur_thread);
    return _yx_cur_thread->stack_ptr;
}

// A thread entry returned (its link register was 0). YxMain's return ends
// the program; any other slot leaves service.
extern "C" void yxarm_thread_returned(void) {
    YX_THREAD* t = _yx_cur_thread;
    if (!t || t->t_id == H_THREAD_YXMAIN) {
        yxarm_run_end(yxarm_exit_status());
    }
    ARMDisableInterrupt();
    t->t_state = YXOS_STAT_NO_OPER;
    _yx_os_res_release_all(t);
    _yx_os_schedule();
    YxTaskSW();
    for (;;) {
    }
}

extern "C" void yxarm_fault(int kind, unsigned address) {
    static const char* const names[] = {"", "undefined instruction", "software interrupt",
                                        "prefetch abort", "data abort"};
    printf("yxarm: %s at 0x%08x\n", names[kind >= 1 && kind <= 4 ? kind : 0], address);
    fflush(stdout);
    yxarm_exit(YXRUN_EXIT_FAILED);
}
