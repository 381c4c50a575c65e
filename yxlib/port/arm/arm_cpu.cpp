// Processor services of the ARM port: IRQ masking on the CPSR, the task
// switch (thread context and interrupt exit), the interrupt dispatcher and
// what happens when a thread entry returns or the processor faults.
#include <stdint.h>
#include <stdio.h>

#include "arm_board.h"
#include "arm_port.h"
#include "arm_run.h"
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

// ---- Stack guard: a word at the bottom of each slot's stack block ---------

const int kGuardWord = 0x5AFEC0DE;
const int* s_guarded[YXOS_MAX_THREADS];  // block whose guard word was written

// A frame built by the kernel at the top of the block: the slot starts
// afresh, on a block that may have been freed and taken again.
bool fresh_frame(const YX_THREAD* t) {
    uintptr_t top = ((uintptr_t)t->init_stack_ptr + (uintptr_t)t->stk_size) & ~(uintptr_t)7;
    return t->stack_ptr == (int*)top - 16;
}

[[noreturn]] void stack_overflow(int slot) {
    char text[] = "yxarm: stack overflow in slot 0\n";
    text[sizeof text - 3] = (char)('0' + slot);
    yxarm_semihost_write(text);
    yxarm_exit(4);
}

// The guard word of a guarded block must be intact whenever the thread is
// not at its deepest; a thread that ran below its block overwrote it.
void guard_check(const YX_THREAD* t) {
    if (!t || !t->init_stack_ptr || s_guarded[t->t_id] != t->init_stack_ptr) return;
    if (t->init_stack_ptr[0] != kGuardWord) stack_overflow(t->t_id);
}

void guard_set(YX_THREAD* t) {
    if (!t->init_stack_ptr) return;
    if (s_guarded[t->t_id] == t->init_stack_ptr && !fresh_frame(t)) return;
    t->init_stack_ptr[0] = kGuardWord;
    s_guarded[t->t_id] = t->init_stack_ptr;
}

// Marks the switch to _yx_highest_thread done in the slot table; returns
// the thread that leaves, or null when the current one stays. The stack
// guards of both threads are checked here.
YX_THREAD* account_switch() {
    YX_THREAD* prev = _yx_cur_thread;
    YX_THREAD* next = _yx_highest_thread;
    if (!next) return nullptr;
    guard_check(prev);
    guard_set(next);
    if (prev && prev->t_state == YXOS_STAT_RUN) prev->t_state = YXOS_STAT_READY;
    next->t_state = YXOS_STAT_RUN;
    next->t_run_tick = 0;
    if (prev == next) return nullptr;
    _yx_cur_thread = next;
    return prev;
}

}  // namespace

void ARMDisableInterrupt(void) { write_cpsr_c(read_cpsr() | kIrqBit); }

void ARMEnableInterrupt(void) { write_cpsr_c(read_cpsr() & ~kIrqBit); }

int _os_irq_masked(void) { return (read_cpsr() & kIrqBit) != 0; }

// In an interrupt handler the switch is only noted: the interrupt exit
// resumes the chosen thread's frame.
void YxTaskSW(void) {
    if (s_in_irq) {
        s_switch_wanted = true;
        return;
    }
    YX_THREAD* cur = _yx_cur_thread;
    if (!account_switch()) return;
    _yxarm_swap(&cur->stack_ptr, _yx_cur_thread->stack_ptr);
}

void yxarm_first_switch(void) {
    YX_THREAD* next = _yx_highest_thread;
    guard_set(next);
    _yx_cur_thread = next;
    next->t_state = YXOS_STAT_RUN;
    next->t_run_tick = 0;
    _yxarm_load(next->stack_ptr);
}

extern "C" int* yxarm_irq(int* frame) {
    guard_check(_yx_cur_thread);  // also a thread that never gives up the processor
    s_in_irq = true;
    s_switch_wanted = false;
    yxarm_dispatch_interrupts();
    s_in_irq = false;
    if (!s_switch_wanted) return frame;
    YX_THREAD* cur = _yx_cur_thread;
    YX_THREAD* prev = account_switch();
    if (!prev) return frame;
    cur->stack_ptr = frame;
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
    yxarm_exit(3);
}
