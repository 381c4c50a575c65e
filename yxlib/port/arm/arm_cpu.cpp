// Processor services of the ARM port: IRQ masking on the CPSR, the task
// switch (thread context and interrupt exit), the interrupt dispatcher and
// what happens when a thread entry returns or the processor faults.
#include <stdio.h>

#include "arm_board.h"
#include "arm_port.h"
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

// Marks the switch to _yx_highest_thread done in the slot table; returns
// the thread that leaves, or null when the current one stays.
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
    _yx_cur_thread = next;
    next->t_state = YXOS_STAT_RUN;
    next->t_run_tick = 0;
    _yxarm_load(next->stack_ptr);
}

extern "C" int* yxarm_irq(int* frame) {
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
        fflush(stdout);
        yxarm_exit(yxarm_exit_status());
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
