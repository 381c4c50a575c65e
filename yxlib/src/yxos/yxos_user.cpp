/* Program timers (four periodic application functions, each in its own
   kernel slot) and the network thread's life cycle and body. */
#include "yxos/yxos_internal.h"

#include "yxfw_os.h"
#include "yxmem.h"

PROGTIMER gProgTimer[YXC_MAXPROGTIMER];
void (*net_tk_yield)(void);

namespace {

const int kNetStepTicks = 50;

YX_THREAD* timer_slot(int idx) { return &_yx_thread_list[H_THREAD_TMR0 + idx]; }
YX_THREAD* net_slot() { return &_yx_thread_list[H_THREAD_NET]; }

bool bad_index(int idx) { return idx < 0 || idx >= YXC_MAXPROGTIMER; }

YX_THREAD_FUNC timer_body(int idx) {
    static const YX_THREAD_FUNC bodies[YXC_MAXPROGTIMER] = {YxProcTmr2, YxProcTmr3, YxProcTmr4,
                                                            YxProcTmr5};
    return bodies[idx];
}

void drop_stack(YX_THREAD* t) {
    if (t->init_stack_ptr) yx_mem_func.free(t->init_stack_ptr);
    t->init_stack_ptr = nullptr;
}

/* Gives the timer slot a fresh frame for its body, taking a stack first
   when it has none. */
int prepare_timer_stack(YX_THREAD* t, int idx) {
    if (t->stk_size < 256) t->stk_size = YxPredefinedStackGet(idx + H_THREAD_TMR0);
    if (t->stk_size < 256) return YXOS_ERR_STACK;
    if (!t->init_stack_ptr) {
        t->init_stack_ptr = (int*)yx_mem_func.zimalloc((unsigned)t->stk_size);
        if (!t->init_stack_ptr) return YXOS_ERR_OUTOFMEM;
    }
    int* top = (int*)((char*)t->init_stack_ptr + t->stk_size);
    t->stack_ptr = _os_init_thread_stack(timer_body(idx), top);
    return YXOS_ERR_OK;
}

}  // namespace

int YxTimerOptSet(int idx, int tmr_tps, int max_exec_tick, void (*irq_tmrfunc)(void)) {
    if (tmr_tps < 1) return YXOS_ERR_INVALIDARG;
    if (!irq_tmrfunc) return YXOS_ERR_NOEFFECT;
    if (bad_index(idx)) return YXOS_ERR_INVALIDARG;
    ARMDisableInterrupt();
    PROGTIMER* p = &gProgTimer[idx];
    int result = YXOS_ERR_ALREADY_USED;
    if (!p->enableflag) {
        p->max_exec_tick = max_exec_tick;
        p->tmr_tps = tmr_tps;
        p->irq_tmrfunc = irq_tmrfunc;
        result = YXOS_ERR_OK;
    }
    ARMEnableInterrupt();
    return result;
}

int YxTimerSet(int idx) {
    if (bad_index(idx)) return YXOS_ERR_INVALIDARG;
    PROGTIMER* p = &gProgTimer[idx];
    if (p->tmr_tps < 1) return YXOS_ERR_NOEFFECT;
    int d = (1000 / p->tmr_tps) / 2;
    if (d < 1) return YXOS_ERR_NOEFFECT;

    _yx_os_sched_lock();
    if (!p->irq_tmrfunc) {
        _yx_os_sched_unlock();
        return YXOS_ERR_NOEFFECT;
    }
    if (p->enableflag) {
        _yx_os_sched_unlock();
        return YXOS_ERR_ALREADY_USED;
    }
    YX_THREAD* t = timer_slot(idx);
    int result = prepare_timer_stack(t, idx);
    if (result != YXOS_ERR_OK) {
        _yx_os_sched_unlock();
        return result;
    }
    t->t_delay_tick = d / 2;
    t->t_max_delay = d;
    t->t_run_tick = 0;
    t->t_stop_tick = 0;
    t->t_max_run = p->max_exec_tick;
    t->t_flag = 0;
    ARMDisableInterrupt();
    t->t_state = YXOS_STAT_SUSPEND;
    p->enableflag = 1;
    _yx_os_sched_unlock();
    return YXOS_ERR_OK;
}

int YxTimerPause(int idx) {
    if (bad_index(idx)) return YXOS_ERR_INVALIDARG;
    YX_THREAD* t = timer_slot(idx);
    ARMDisableInterrupt();
    /* A holder cannot be paused: its resource would be stranded. That covers
       a resource received by hand-off too, which sets no t_flag bit. */
    if (t->t_flag != 0 || _yx_os_holds_resource(t)) {
        ARMEnableInterrupt();
        return YXOS_ERR_PENDED_THREAD;
    }
    /* A slot that was never started has no stack: marking it PAUSED would
       let a later resume run it. */
    if (t->t_state == YXOS_STAT_NO_OPER || !t->init_stack_ptr) {
        ARMEnableInterrupt();
        return YXOS_ERR_NOEFFECT;
    }
    t->t_state = YXOS_STAT_PAUSED;
    _yx_os_schedule();
    YxTaskSW();
    ARMEnableInterrupt();
    return YXOS_ERR_OK;
}

int YxTimerResume(int idx) {
    if (bad_index(idx)) return YXOS_ERR_INVALIDARG;
    YX_THREAD* t = timer_slot(idx);
    ARMDisableInterrupt();
    int result = YXOS_ERR_NOEFFECT;
    if (t->t_state == YXOS_STAT_RUN) {
        t->t_delay_tick = 0;
        result = YXOS_ERR_OK;
    } else if (t->t_state == YXOS_STAT_PAUSED && _yx_os_pend_resume(t)) {
        /* Paused while it waited for a resource: it goes on waiting, or takes
           the resource freed meanwhile; its lock call returns only then. */
        t->t_delay_tick = 0;
        _yx_os_schedule();
        YxTaskSW();
        result = YXOS_ERR_OK;
    } else if ((t->t_state == YXOS_STAT_PAUSED || t->t_state == YXOS_STAT_SUSPEND) &&
               t->init_stack_ptr) {
        t->t_state = YXOS_STAT_SUSPEND;
        t->t_delay_tick = 0;
        _yx_os_schedule();
        YxTaskSW();
        result = YXOS_ERR_OK;
    }
    ARMEnableInterrupt();
    return result;
}

void YxTimerKill(int idx) {
    if (bad_index(idx)) return;
    YX_THREAD* t = timer_slot(idx);
    ARMDisableInterrupt();
    if (t->t_state == YXOS_STAT_NO_OPER) {
        ARMEnableInterrupt();
        return;
    }
    _yx_os_status |= YXOS_CONT_SCHED_LOCKED;
    /* Out of service before its stack goes: no pass may choose the slot
       while the block is being freed. */
    t->t_state = YXOS_STAT_NO_OPER;
    drop_stack(t);
    /* Resources the timer thread held would otherwise leave their waiters
       stuck for good. */
    _yx_os_res_release_all(t);
    gProgTimer[idx].enableflag = 0;
    _yx_os_schedule();
    _yx_os_status &= ~YXOS_CONT_SCHED_LOCKED;
    if (_yx_cur_thread && _yx_highest_thread->t_id != _yx_cur_thread->t_id) YxTaskSW();
    ARMEnableInterrupt();
}

int _is_yxnet_available(void) {
    _yx_os_sched_lock();
    int on = net_slot()->t_state != YXOS_STAT_NO_OPER;
    _yx_os_sched_unlock();
    return on ? 1 : 0;
}

void YxNetThreadAct(void (*t_func)(void)) {
    _yx_os_sched_lock();
    YX_THREAD* t = net_slot();
    int size = (YxPredefinedStackGet(H_THREAD_NET) + 127) & ~127;
    /* The old thread, if any, is abandoned with its stack: its queue entries
       and resources go with it, or a release would hand a resource to the
       fresh thread, which then waits on itself. */
    if (t->t_state != YXOS_STAT_NO_OPER) _yx_os_res_release_all(t);
    drop_stack(t);
    if (size < 256 || _yx_os_opt_assign(t, YXOS_PRIO_SOFT_RT, size) != 1) {
        /* No stack: the slot stays out of service, _is_yxnet_available says so. */
        t->t_state = YXOS_STAT_NO_OPER;
        _yx_os_sched_unlock();
        return;
    }
    t->t_state = YXOS_STAT_READY;
    t->t_max_delay = kNetStepTicks;
    t->t_delay_tick = 0;
    t->t_stop_tick = 0;
    t->t_run_tick = 0;
    t->t_max_run = 0;
    net_tk_yield = t_func;
    _yx_os_sched_unlock();
}

void YxNetThreadDelete(void) {
    ARMDisableInterrupt();
    net_tk_yield = nullptr;
    YX_THREAD* t = net_slot();
    if (t->t_state == YXOS_STAT_NO_OPER) {
        ARMEnableInterrupt();
        return;
    }
    t->t_state = YXOS_STAT_NO_OPER;
    drop_stack(t);
    _yx_os_res_release_all(t);
    _yx_os_schedule();
    _yx_os_status &= ~YXOS_CONT_SCHED_LOCKED;
    YxTaskSW();
    ARMEnableInterrupt();
}

void YxProcTCPIP(void*) {
    for (;;) {
        _yx_os_res_lock(YXOS_RESID_NET);
        if (!net_tk_yield) {
            _yx_os_res_unlock(YXOS_RESID_NET);
            YxNetThreadDelete();
            continue;
        }
        net_tk_yield();
        _yx_os_res_unlock(YXOS_RESID_NET);
        YxThreadSleep(kNetStepTicks);
    }
}
