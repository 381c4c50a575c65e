// Firmware services of the kernel that are the same on every port: the
// tick service's switch rule, sleeping, the scheduler lock and the bodies of
// the four timer threads. Each port supplies the processor primitives they
// stand on (masking, the task switch, the timers).
#include "yxfw_os.h"
#include "yxos/yxos_internal.h"

namespace {

// Body of timer thread idx: runs the timer function each time the tick
// pass made the slot ready, then sleeps for another period.
void timer_body(int idx) {
    YX_THREAD* t = &_yx_thread_list[H_THREAD_TMR0 + idx];
    for (;;) {
        void (*fn)(void) = gProgTimer[idx].irq_tmrfunc;
        if (fn) fn();
        ARMDisableInterrupt();
        t->t_state = YXOS_STAT_SUSPEND;
        t->t_delay_tick = 0;
        _yx_os_schedule();
        YxTaskSW();
        ARMEnableInterrupt();
    }
}

}  // namespace

// The kernel tick: tick pass, then a switch when the chosen slot may take
// the processor. A running thread is displaced only by a more urgent one.
void _YXOSTickISR(void) {
    if (!(_yx_os_status & YXOS_CONT_STARTED)) return;
    _yx_os_tick_sched();
    YX_THREAD* cur = _yx_cur_thread;
    YX_THREAD* next = _yx_highest_thread;
    if (!next) return;
    if (cur && next != cur && cur->t_state == YXOS_STAT_RUN && next->t_priority >= cur->t_priority)
        return;
    if (next != cur || (cur && cur->t_state != YXOS_STAT_RUN)) YxTaskSW();
}

void YxThreadSleep(int ticks) {
    ARMDisableInterrupt();
    YX_THREAD* t = _yx_cur_thread;
    if (t) {
        t->t_state = YXOS_STAT_SUSPEND;
        t->t_max_delay = ticks;
        t->t_delay_tick = 0;
        _yx_os_schedule();
        YxTaskSW();
    }
    ARMEnableInterrupt();
}

void _yx_os_sched_lock(void) {
    bool was_masked = _os_irq_masked() != 0;
    ARMDisableInterrupt();
    _yx_os_status |= YXOS_CONT_SCHED_LOCKED;
    if (!was_masked) ARMEnableInterrupt();
}

void _yx_os_sched_unlock(void) {
    ARMDisableInterrupt();
    _yx_os_status &= ~YXOS_CONT_SCHED_LOCKED;
    ARMEnableInterrupt();
}

void YxProcTmr2(void*) { timer_body(0); }
void YxProcTmr3(void*) { timer_body(1); }
void YxProcTmr4(void*) { timer_body(2); }
void YxProcTmr5(void*) { timer_body(3); }
