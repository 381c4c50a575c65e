/* Kernel core: the eight thread slots, the two scheduling passes and the
   four resource locks with their waiting rings. Register-level work (task
   switch, interrupt masking, the tick interrupt) is the firmware's; this
   module decides which slot runs and keeps the bookkeeping it reads. */
#include "yxos/yxos_internal.h"

#include "yxfw_os.h"
#include "yxmem.h"

YX_THREAD _yx_thread_list[YXOS_MAX_THREADS];
YX_THREAD* _yx_cur_thread;
YX_THREAD* _yx_highest_thread;
YX_THREAD* _yx_ret_from_rt;
int _yx_t_count;
int _yx_os_status;
YX_THREAD* _yx_t_lock_thread[YXOS_MAX_RESOURCES];
YX_THREAD* _yx_pend_list[YXOS_MAX_RESOURCES * PEND_BUF_COUNT];
YXOS_PEND_IDX _yx_pend_rw_idx[YXOS_MAX_RESOURCES];

namespace {

const int kFrameWords = 16;
const int kInitialPsr = 0x53; /* supervisor mode, FIQ masked, IRQ enabled, ARM state */

/* Sizes are raised to a multiple of 128; one too large to raise within the
   int range is refused by the callers (no heap holds it anyway). */
const int kMaxStack = 0x7fffff80;
int round_stack(int size) { return size > kMaxStack ? kMaxStack : (size + 127) & ~127; }

void* take_stack(int size) { return yx_mem_func.zimalloc((unsigned)size); }

int* stack_end(const YX_THREAD* t) {
    return (int*)((char*)t->init_stack_ptr + t->stk_size);
}

YX_THREAD* slot(int id) { return &_yx_thread_list[id]; }

bool pend_empty(int idx) { return _yx_pend_rw_idx[idx].rd == _yx_pend_rw_idx[idx].wr; }

void pend_push_back(int idx, YX_THREAD* t) {
    YXOS_PEND_IDX* q = &_yx_pend_rw_idx[idx];
    _yx_pend_list[idx * PEND_BUF_COUNT + q->wr] = t;
    q->wr = (q->wr + 1) % PEND_BUF_COUNT;
}

void pend_push_front(int idx, YX_THREAD* t) {
    YXOS_PEND_IDX* q = &_yx_pend_rw_idx[idx];
    q->rd = (q->rd + PEND_BUF_COUNT - 1) % PEND_BUF_COUNT;
    _yx_pend_list[idx * PEND_BUF_COUNT + q->rd] = t;
}

int pend_count(int idx) {
    const YXOS_PEND_IDX* q = &_yx_pend_rw_idx[idx];
    return (q->wr - q->rd + PEND_BUF_COUNT) % PEND_BUF_COUNT;
}

YX_THREAD* pend_at(int idx, int k) {
    return _yx_pend_list[idx * PEND_BUF_COUNT + (_yx_pend_rw_idx[idx].rd + k) % PEND_BUF_COUNT];
}

/* Takes the k-th waiter out of the ring; the waiters behind it move up, so
   the order of the others stays. */
YX_THREAD* pend_take_at(int idx, int k) {
    YXOS_PEND_IDX* q = &_yx_pend_rw_idx[idx];
    YX_THREAD** ring = &_yx_pend_list[idx * PEND_BUF_COUNT];
    int n = pend_count(idx);
    YX_THREAD* t = ring[(q->rd + k) % PEND_BUF_COUNT];
    for (int j = k; j + 1 < n; ++j)
        ring[(q->rd + j) % PEND_BUF_COUNT] = ring[(q->rd + j + 1) % PEND_BUF_COUNT];
    q->wr = (q->wr + PEND_BUF_COUNT - 1) % PEND_BUF_COUNT;
    return t;
}

/* Next waiter that can take the resource, in queue order, or null. A paused
   waiter is passed over and keeps its place, so the resource goes to one
   that can use it; entries of slots that no longer wait (out of service) are
   dropped on the way. */
YX_THREAD* pend_take_next(int idx) {
    for (int k = 0; k < pend_count(idx);) {
        YX_THREAD* t = pend_at(idx, k);
        if (t->t_state == YXOS_STAT_PEND) return pend_take_at(idx, k);
        if (t->t_state == YXOS_STAT_PAUSED)
            ++k;
        else
            pend_take_at(idx, k);
    }
    return nullptr;
}

/* Removes every entry of slot t from the ring of resource idx. */
void pend_forget(int idx, const YX_THREAD* t) {
    for (int k = 0; k < pend_count(idx);) {
        if (pend_at(idx, k) == t)
            pend_take_at(idx, k);
        else
            ++k;
    }
}

/* Whether slot t holds any resource, by hand-off or by taking it free. */
bool holds_any(const YX_THREAD* t) {
    for (int idx = 0; idx < YXOS_MAX_RESOURCES; ++idx)
        if (_yx_t_lock_thread[idx] == t) return true;
    return false;
}

/* A holder can take the processor from a waiter only while it is able to
   run; handing over to a holder that sleeps, waits or is paused would end
   that state behind its back. */
bool can_take_handover(const YX_THREAD* holder) {
    return holder->t_state == YXOS_STAT_READY || holder->t_state == YXOS_STAT_RUN;
}

/* Tick-pass replacement rule for a READY slot against the best so far. */
bool tick_beats(const YX_THREAD* t, const YX_THREAD* best) {
    if (t->t_priority < best->t_priority) return true;
    if (t->t_priority == best->t_priority) return t->t_stop_tick > best->t_stop_tick;
    if (_yx_os_status & YXOS_CONT_PRIO_REV)
        return t->t_stop_tick > best->t_stop_tick + 8 * (t->t_priority - best->t_priority);
    return false;
}

void tick_state_step(YX_THREAD* t) {
    switch (t->t_state) {
    case YXOS_STAT_SUSPEND:
        if (++t->t_delay_tick >= t->t_max_delay) {
            t->t_delay_tick = 0;
            t->t_stop_tick = 0;
            t->t_state = YXOS_STAT_READY;
        }
        break;
    case YXOS_STAT_PEND:
        ++t->t_stop_tick;
        break;
    case YXOS_STAT_RUN:
        ++t->t_run_tick;
        if (t->t_max_run != 0 && t->t_run_tick > t->t_max_run) {
            t->t_state = YXOS_STAT_READY;
            t->t_stop_tick = 0;
        }
        break;
    default:
        break;
    }
}

/* A resource id outside the lock tables names no resource: taking or
   releasing it does nothing (on the console an unchecked id would write
   beyond the tables). */
bool resource_id_valid(int idx) { return idx >= 0 && idx < YXOS_MAX_RESOURCES; }

}  // namespace

int* _os_init_thread_stack(YX_THREAD_FUNC func, int* top) {
    int* sp = (int*)((unsigned long)top & ~7ul) - kFrameWords;
    sp[0] = kInitialPsr;
    for (int i = 1; i < kFrameWords - 1; ++i) sp[i] = 0;
    /* On a 64-bit host only the low half of the address fits the word; the
       host port starts the slot's entry_point, which is the same function. */
    sp[kFrameWords - 1] = (int)(long)func;
    return sp;
}

void _os_idle_thread(void*) {
    for (;;) _os_idle_wait();
}

void _os_exit(void) {}

int _yx_thread_create(YX_THREAD_FUNC func, int priority, int stk_size) {
    YX_THREAD* t = slot(_yx_t_count);
    int size = 0;
    int* block = nullptr;
    int result = YXOS_ERR_OK;
    if (stk_size != 0) {
        size = round_stack(stk_size);
        block = (int*)take_stack(size);
        if (!block) {
            size = 0;
            result = YXOS_ERR_OUTOFMEM;
        }
    }
    t->init_stack_ptr = block;
    t->stack_ptr = block ? _os_init_thread_stack(func, (int*)((char*)block + size)) : nullptr;
    t->stk_size = size;
    t->t_id = _yx_t_count;
    t->t_state = YXOS_STAT_NO_OPER;
    t->t_priority = priority;
    t->t_stop_tick = 0;
    t->t_delay_tick = 0;
    t->t_run_tick = 0;
    t->t_max_delay = 0;
    t->t_max_run = YXOS_DFT_RUNNING_TIME;
    t->t_flag = 0;
    t->entry_point = func;
    ++_yx_t_count;
    return result;
}

int YxKernelInitialize(void) {
    _yx_t_count = 0;
    _yx_cur_thread = nullptr;
    _yx_highest_thread = nullptr;
    _yx_ret_from_rt = nullptr;
    _yx_os_status = YXOS_CONT_SCHED_LOCKED;

    int result = YXOS_ERR_OK;
    result |= _yx_thread_create(YxProcSound, YXOS_PRIO_HARD_RT, HARD_RT_STACK_SIZE);
    result |= _yx_thread_create(_os_idle_thread, YXOS_PRIO_IDLE_LEVEL, IDLE_STACK_SIZE);
    result |= _yx_thread_create(YxMain, YXOS_PRIO_NORMAL, YxPredefinedStackGet(H_THREAD_YXMAIN));
    _yx_thread_create(YxProcTCPIP, YXOS_PRIO_SOFT_RT, 0);
    _yx_thread_create(YxProcTmr2, YXOS_PRIO_ABOVE_NORMAL, 0);
    _yx_thread_create(YxProcTmr3, YXOS_PRIO_ABOVE_NORMAL, 0);
    _yx_thread_create(YxProcTmr4, YXOS_PRIO_ABOVE_NORMAL, 0);
    _yx_thread_create(YxProcTmr5, YXOS_PRIO_ABOVE_NORMAL, 0);

    /* A slot without a stack cannot run: it stays out of service and the
       start-up learns of it from the result. */
    if (slot(H_THREAD_IDLE)->init_stack_ptr) slot(H_THREAD_IDLE)->t_state = YXOS_STAT_READY;
    if (slot(H_THREAD_YXMAIN)->init_stack_ptr) slot(H_THREAD_YXMAIN)->t_state = YXOS_STAT_READY;

    _yx_cur_thread = nullptr;
    _yx_highest_thread = slot(H_THREAD_YXMAIN);

    for (int r = 0; r < YXOS_MAX_RESOURCES; ++r) {
        _yx_pend_rw_idx[r].rd = 0;
        _yx_pend_rw_idx[r].wr = 0;
        _yx_t_lock_thread[r] = nullptr;
    }
    for (int i = 0; i < YXC_MAXPROGTIMER; ++i) {
        gProgTimer[i].enableflag = 0;
        gProgTimer[i].max_exec_tick = 0;
        gProgTimer[i].tmr_tps = 2;
        gProgTimer[i].irq_tmrfunc = nullptr;
    }
    return result ? YXOS_ERR_OUTOFMEM : YXOS_ERR_OK;
}

void _yx_os_schedule(void) {
    YX_THREAD* best = slot(H_THREAD_IDLE);
    for (int i = H_THREAD_YXMAIN; i < YXOS_MAX_THREADS; ++i) {
        YX_THREAD* t = slot(i);
        if (t->t_state == YXOS_STAT_PEND) {
            ++t->t_stop_tick;
        } else if (t->t_state == YXOS_STAT_READY) {
            if (t->t_priority < best->t_priority ||
                (t->t_priority == best->t_priority && t->t_stop_tick >= best->t_stop_tick))
                best = t;
        }
    }
    _yx_highest_thread = best;
}

void _yx_os_tick_sched(void) {
    YX_THREAD* best = slot(H_THREAD_IDLE);
    for (int i = H_THREAD_YXMAIN; i < YXOS_MAX_THREADS; ++i) {
        YX_THREAD* t = slot(i);
        tick_state_step(t);
        if (t->t_state != YXOS_STAT_READY) continue;
        ++t->t_stop_tick;
        if (tick_beats(t, best)) best = t;
    }
    _yx_highest_thread = best;
    if ((_yx_os_status & YXOS_CONT_SCHED_LOCKED) && _yx_cur_thread) {
        _yx_highest_thread = _yx_cur_thread;
        _yx_cur_thread->t_state = YXOS_STAT_RUN;
    }
}

/* The bookkeeping of a lock and an unlock, with interrupts masked. */
static void res_lock_masked(int idx) {
    int s = _yx_os_status & (YXOS_CONT_STARTED | YXOS_CONT_SCHED_LOCKED);
    if (!(s & YXOS_CONT_STARTED) || !_yx_cur_thread) return;
    YX_THREAD* cur = _yx_cur_thread;
    YX_THREAD* holder = _yx_t_lock_thread[idx];
    if (!holder) {
        _yx_t_lock_thread[idx] = cur;
        cur->t_flag |= 1 << idx;
        return;
    }
    if (s == YXOS_CONT_STARTED)
        pend_push_back(idx, cur);
    else
        pend_push_front(idx, cur);
    cur->t_state = YXOS_STAT_PEND;
    ++cur->t_stop_tick;
    if (can_take_handover(holder))
        _yx_highest_thread = holder;
    else
        _yx_os_schedule();
    YxTaskSW();
}

static void res_unlock_masked(int idx) {
    YX_THREAD* cur = _yx_cur_thread;
    /* Only the holder releases: an unlock by any other thread would free the
       resource in the middle of the holder's critical section. */
    if (!(_yx_os_status & YXOS_CONT_STARTED) || !cur || _yx_t_lock_thread[idx] != cur) return;
    if (!pend_empty(idx)) cur->t_state = YXOS_STAT_READY;
    YX_THREAD* next = pend_take_next(idx);
    if (!next) {
        _yx_t_lock_thread[idx] = nullptr;
        cur->t_flag &= ~(1 << idx);
    } else {
        _yx_t_lock_thread[idx] = next;
        _yx_highest_thread = next;
        YxTaskSW();
    }
}

/* Runs a lock's or an unlock's bookkeeping with interrupts masked and
   leaves them as the caller had them. A caller with interrupts masked
   stays masked: YxTimerKill frees the timer's stack (the heap locks) in
   the middle of taking the slot out of service, and an interrupt let in
   there could switch to a half-ended slot, or come between the choice of
   the next thread and the switch to it. */
static void res_masked(void (*bookkeeping)(int), int idx) {
    if (!resource_id_valid(idx)) return;
    const int was_masked = _os_irq_masked();
    ARMDisableInterrupt();
    bookkeeping(idx);
    if (!was_masked) ARMEnableInterrupt();
}

void _yx_os_res_lock(int idx) { res_masked(res_lock_masked, idx); }

void _yx_os_res_unlock(int idx) { res_masked(res_unlock_masked, idx); }

void _yx_os_res_release_all(YX_THREAD* t) {
    for (int idx = 0; idx < YXOS_MAX_RESOURCES; ++idx) {
        pend_forget(idx, t);
        if (_yx_t_lock_thread[idx] != t) continue;
        YX_THREAD* next = pend_take_next(idx);
        _yx_t_lock_thread[idx] = next;
        if (next) {
            next->t_state = YXOS_STAT_READY;
            next->t_stop_tick = 0;
        }
    }
    t->t_flag = 0;
}

int _yx_os_pend_resource(const YX_THREAD* t) {
    for (int idx = 0; idx < YXOS_MAX_RESOURCES; ++idx)
        for (int k = 0; k < pend_count(idx); ++k)
            if (pend_at(idx, k) == t) return idx;
    return -1;
}

int _yx_os_holds_resource(const YX_THREAD* t) { return holds_any(t) ? 1 : 0; }

int _yx_os_pend_resume(YX_THREAD* t) {
    int idx = _yx_os_pend_resource(t);
    if (idx < 0) return 0;
    if (_yx_t_lock_thread[idx]) {
        t->t_state = YXOS_STAT_PEND;  // back in its place, waiting on
        return 1;
    }
    /* Freed while the waiter was paused: it takes the resource now and its
       lock call returns when it next runs. */
    pend_forget(idx, t);
    _yx_t_lock_thread[idx] = t;
    t->t_state = YXOS_STAT_READY;
    t->t_stop_tick = 0;
    return 1;
}

int _yx_os_opt_assign(YX_THREAD* t, int priority, int stk_size) {
    if (t->init_stack_ptr) {
        int* old_end = stack_end(t);
        long depth = (char*)old_end - (char*)_os_current_sp();
        if (stk_size <= depth) return 0;
    }
    int* block = (int*)take_stack(stk_size);
    if (!block) return YXOS_OPT_NOMEM;
    int* new_end = (int*)((char*)block + stk_size);
    if (t->init_stack_ptr) {
        int* old_end = stack_end(t);
        long used = (char*)old_end - (char*)t->stack_ptr;
        _os_stack_copy(old_end, new_end);
        t->stack_ptr = (int*)((char*)new_end - used);
        yx_mem_func.free(t->init_stack_ptr);
        t->init_stack_ptr = block;
    } else {
        t->init_stack_ptr = block;
        t->stack_ptr = _os_init_thread_stack(t->entry_point, new_end);
    }
    t->stk_size = stk_size;
    t->t_priority = priority;
    return 1;
}

int YxThreadOptSet(H_THREAD th, int priority, int stk_size) {
    if ((int)th < H_THREAD_YXMAIN || (int)th >= YXOS_MAX_THREADS) return YXOS_ERR_INVALIDARG;
    if (priority < YXOS_PRIO_ABOVE_NORMAL || priority > YXOS_PRIO_LOW) return YXOS_ERR_INVALIDARG;
    if (stk_size < 256) return YXOS_ERR_STACK;
    if (stk_size > kMaxStack) return YXOS_ERR_OUTOFMEM;
    stk_size = round_stack(stk_size);

    YX_THREAD* t = slot(th);
    _yx_os_sched_lock();
    /* A live stack can only be moved by its own thread: the depth test and
       the copy work on the running stack. */
    if (t->init_stack_ptr && t != _yx_cur_thread && (_yx_os_status & YXOS_CONT_STARTED)) {
        _yx_os_sched_unlock();
        return YXOS_ERR_INVALID_ACCESS;
    }
    int done = _yx_os_opt_assign(t, priority, stk_size);
    _yx_os_sched_unlock();
    if (done == 1) return YXOS_ERR_OK;
    return done == YXOS_OPT_NOMEM ? YXOS_ERR_OUTOFMEM : YXOS_ERR_STACK;
}

/* Slot 0's entry when no sound module is linked in: the slot only leaves
   NO_OPER when a sample is played, which needs the sound module, whose own
   YxProcSound then takes this one's place. */
__attribute__((weak)) void YxProcSound(void*) {
    for (;;) YxThreadSleep(1000);
}
