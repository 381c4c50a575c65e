// Threads at the edges of the resource locks, on the virtual console: a
// waiter that leaves service or is started again, a paused waiter, an unlock
// by a thread that holds nothing, and a holder that got its resource by
// hand-off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_machine.h"
#include "yxfw_os.h"
#include "yxmem.h"
#include "yxos/yxos_internal.h"

namespace {

std::vector<std::string> g_log;
void log(const std::string& s) { g_log.push_back(s); }

YX_THREAD* slot(int i) { return &_yx_thread_list[i]; }

bool queue_empty(int res) { return _yx_pend_rw_idx[res].rd == _yx_pend_rw_idx[res].wr; }

int g_state = 0;

// ---- a waiter killed and started again leaves no entry behind ---------------

void fio_user() {
    _yx_os_res_lock(YXOS_RESID_FIO);
    log("T got");
    _yx_os_res_unlock(YXOS_RESID_FIO);
    YxTimerKill(0);
}

void rearmed_timer_main(void*) {
    _yx_os_res_lock(YXOS_RESID_FIO);
    YxTimerOptSet(0, 500, 0, fio_user);
    YxTimerSet(0);
    YxThreadSleep(3);  // the timer runs and waits for FIO
    g_state = slot(H_THREAD_TMR0)->t_state;
    YxTimerKill(0);
    YxTimerSet(0);
    _yx_os_res_unlock(YXOS_RESID_FIO);
    log("main released");
    _yx_os_res_lock(YXOS_RESID_FIO);
    log("main again");
    _yx_os_res_unlock(YXOS_RESID_FIO);
    YxThreadSleep(5);
}

TEST(KernelEdges, KilledAndRestartedWaiterLeavesNoQueueEntry) {
    g_log.clear();
    yxtest_boot(rearmed_timer_main);
    ASSERT_EQ(yxhost_run_ticks(100), YXHOST_RUN_MAIN_RETURNED);
    EXPECT_EQ(g_state, YXOS_STAT_PEND);
    EXPECT_EQ(g_log, (std::vector<std::string>{"main released", "main again", "T got"}));
    EXPECT_TRUE(queue_empty(YXOS_RESID_FIO));
    EXPECT_EQ(_yx_t_lock_thread[YXOS_RESID_FIO], nullptr);
}

// ---- the network thread started again while it waits for NET ---------------

int g_steps = 0;
void net_step() { ++g_steps; }

void restarted_net_main(void*) {
    _yx_os_res_lock(YXOS_RESID_NET);
    YxNetThreadAct(net_step);
    YxThreadSleep(2);  // the network thread runs and waits for NET
    g_state = slot(H_THREAD_NET)->t_state;
    YxNetThreadAct(net_step);
    _yx_os_res_unlock(YXOS_RESID_NET);
    _yx_os_res_lock(YXOS_RESID_NET);
    log("main again");
    _yx_os_res_unlock(YXOS_RESID_NET);
    YxThreadSleep(120);
    YxNetThreadDelete();
}

TEST(KernelEdges, NetworkThreadStartedAgainWhileWaitingLeavesNoQueueEntry) {
    g_log.clear();
    g_steps = 0;
    yxtest_boot(restarted_net_main);
    ASSERT_EQ(yxhost_run_ticks(400), YXHOST_RUN_MAIN_RETURNED);
    EXPECT_EQ(g_state, YXOS_STAT_PEND);
    EXPECT_EQ(g_log, (std::vector<std::string>{"main again"}));
    EXPECT_GE(g_steps, 2);  // the fresh thread steps every 50 ticks
    EXPECT_TRUE(queue_empty(YXOS_RESID_NET));
    EXPECT_EQ(_yx_t_lock_thread[YXOS_RESID_NET], nullptr);
}

// ---- a paused waiter does not run, and strands nothing ----------------------

void gdi_user() {
    _yx_os_res_lock(YXOS_RESID_GDI);
    log("T got");
    _yx_os_res_unlock(YXOS_RESID_GDI);
    YxTimerKill(0);
}

int g_pause_rc = -1, g_resume_rc = -1;
YX_THREAD* g_holder = nullptr;

// Main takes GDI, lets timer 0 queue up for it, pauses the timer and
// releases: the paused waiter is passed over.
void pause_the_waiting_timer() {
    _yx_os_res_lock(YXOS_RESID_GDI);
    YxTimerOptSet(0, 500, 0, gdi_user);
    YxTimerSet(0);
    YxThreadSleep(3);
    g_pause_rc = YxTimerPause(0);
    _yx_os_res_unlock(YXOS_RESID_GDI);
}

// Then main takes the resource again and resumes the timer while holding it.
void paused_waiter_main(void*) {
    pause_the_waiting_timer();
    g_holder = _yx_t_lock_thread[YXOS_RESID_GDI];
    YxThreadSleep(5);
    log("main slept");
    _yx_os_res_lock(YXOS_RESID_GDI);
    log("main again");
    g_resume_rc = YxTimerResume(0);
    g_state = slot(H_THREAD_TMR0)->t_state;
    YxThreadSleep(3);
    log("main releases");
    _yx_os_res_unlock(YXOS_RESID_GDI);
    log("main back");
}

TEST(KernelEdges, PausedWaiterIsPassedOverAndWaitsOnAfterResume) {
    g_log.clear();
    yxtest_boot(paused_waiter_main);
    ASSERT_EQ(yxhost_run_ticks(100), YXHOST_RUN_MAIN_RETURNED);
    EXPECT_EQ(g_pause_rc, YXOS_ERR_OK);
    EXPECT_EQ(g_holder, nullptr);
    EXPECT_EQ(g_resume_rc, YXOS_ERR_OK);
    EXPECT_EQ(g_state, YXOS_STAT_PEND);
    EXPECT_EQ(g_log, (std::vector<std::string>{"main slept", "main again", "main releases", "T got",
                                               "main back"}));
    EXPECT_TRUE(queue_empty(YXOS_RESID_GDI));
}

// Resumed after the resource was freed, the waiter takes it at once.
void freed_meanwhile_main(void*) {
    pause_the_waiting_timer();
    YxThreadSleep(5);
    log("main resumes");
    g_resume_rc = YxTimerResume(0);  // the timer, more urgent, runs at once
    log("main back");
}

TEST(KernelEdges, PausedWaiterTakesTheResourceFreedMeanwhileOnResume) {
    g_log.clear();
    yxtest_boot(freed_meanwhile_main);
    ASSERT_EQ(yxhost_run_ticks(100), YXHOST_RUN_MAIN_RETURNED);
    EXPECT_EQ(g_resume_rc, YXOS_ERR_OK);
    EXPECT_EQ(g_log, (std::vector<std::string>{"main resumes", "T got", "main back"}));
    EXPECT_EQ(_yx_t_lock_thread[YXOS_RESID_GDI], nullptr);
    EXPECT_TRUE(queue_empty(YXOS_RESID_GDI));
}

// ---- an unlock by a thread that does not hold the resource ------------------

void intruder() {
    _yx_os_res_unlock(YXOS_RESID_FIO);
    g_holder = _yx_t_lock_thread[YXOS_RESID_FIO];
    log("intruder");
    YxTimerKill(0);
}

int g_main_flag = -1;
void intruded_main(void*) {
    _yx_os_res_lock(YXOS_RESID_FIO);
    YxTimerOptSet(0, 500, 0, intruder);
    YxTimerSet(0);
    YxThreadSleep(3);
    log("main still holds");
    g_main_flag = slot(H_THREAD_YXMAIN)->t_flag;
    _yx_os_res_unlock(YXOS_RESID_FIO);
}

TEST(KernelEdges, UnlockByAThreadThatHoldsNothingHasNoEffect) {
    g_log.clear();
    g_holder = nullptr;
    yxtest_boot(intruded_main);
    ASSERT_EQ(yxhost_run_ticks(100), YXHOST_RUN_MAIN_RETURNED);
    EXPECT_EQ(g_log, (std::vector<std::string>{"intruder", "main still holds"}));
    EXPECT_EQ(g_holder, slot(H_THREAD_YXMAIN));
    EXPECT_EQ(g_main_flag, YXOS_FLAG_PEND_FIO);
    EXPECT_EQ(_yx_t_lock_thread[YXOS_RESID_FIO], nullptr);
}

// ---- a holder by hand-off cannot be paused ----------------------------------

int g_timer_flag = -1;
void handoff_sleeper() {
    _yx_os_res_lock(YXOS_RESID_GDI);
    g_timer_flag = slot(H_THREAD_TMR0)->t_flag;
    YxThreadSleep(10);
    _yx_os_res_unlock(YXOS_RESID_GDI);
    YxTimerKill(0);
}

void pause_holder_main(void*) {
    _yx_os_res_lock(YXOS_RESID_GDI);
    YxTimerOptSet(0, 500, 0, handoff_sleeper);
    YxTimerSet(0);
    YxThreadSleep(3);
    _yx_os_res_unlock(YXOS_RESID_GDI);  // hands GDI to the timer
    g_pause_rc = YxTimerPause(0);
    _yx_os_res_lock(YXOS_RESID_GDI);
    log("main got");
    _yx_os_res_unlock(YXOS_RESID_GDI);
}

TEST(KernelEdges, HolderByHandOffCannotBePaused) {
    g_log.clear();
    yxtest_boot(pause_holder_main);
    ASSERT_EQ(yxhost_run_ticks(100), YXHOST_RUN_MAIN_RETURNED);
    EXPECT_EQ(g_timer_flag, 0);  // a hand-off sets no flag bit
    EXPECT_EQ(g_pause_rc, YXOS_ERR_PENDED_THREAD);
    // The timer's release hands GDI straight to the waiting main thread.
    EXPECT_EQ(g_log, (std::vector<std::string>{"main got"}));
}

}  // namespace

namespace {

// ---- deadlocks end the run and say who waits for whom -----------------------

void pauses_itself() { YxTimerPause(0); }

void self_and_paused_main(void*) {
    YxTimerOptSet(0, 500, 0, pauses_itself);
    YxTimerSet(0);
    YxThreadSleep(3);  // the timer has paused itself
    _yx_os_res_lock(YXOS_RESID_FIO);
    _yx_os_res_lock(YXOS_RESID_FIO);  // locks are not recursive
}

TEST(KernelEdges, DeadlockEndsTheRunWithTheWaits) {
    yxtest_boot(self_and_paused_main);
    ASSERT_EQ(yxhost_run_ticks(1000), YXHOST_RUN_DEADLOCK);
    EXPECT_LT(yxhost_ticks(), 10u);
    char text[512];
    yxhost_deadlock_describe(text, sizeof text);
    EXPECT_STREQ(text,
                 "  slot 2 (YxMain) waits for FIO, held by slot 2 (YxMain)\n"
                 "  slot 4 (timer 0) is paused and no thread can resume it\n");
    // The machine stays where it stopped.
    EXPECT_EQ(yxhost_run_ticks(10), YXHOST_RUN_DEADLOCK);
}

// A sleeping thread wakes by itself: waiting for its resource is no deadlock.
void sleepy_holder() {
    _yx_os_res_lock(YXOS_RESID_GDI);
    YxThreadSleep(20);
    _yx_os_res_unlock(YXOS_RESID_GDI);
    YxTimerKill(0);
}

TEST(KernelEdges, WaitingForASleepingHolderIsNoDeadlock) {
    yxtest_boot([](void*) {
        YxTimerOptSet(0, 500, 0, sleepy_holder);
        YxTimerSet(0);
        YxThreadSleep(3);
        _yx_os_res_lock(YXOS_RESID_GDI);
        _yx_os_res_unlock(YXOS_RESID_GDI);
    });
    EXPECT_EQ(yxhost_run_ticks(1000), YXHOST_RUN_MAIN_RETURNED);
}

// ---- a new stack must hold what the thread already uses ---------------------

struct OptCase {
    int stack;
    int expect;
};
OptCase g_opt[3];
int g_opt_rc[3];

// Makes the stack at least 20 KiB deep on the host, then asks for new sizes.
int deep_then_ask(int levels) {
    volatile char buf[512];
    buf[0] = (char)levels;
    if (levels > 0) return deep_then_ask(levels - 1) + buf[0];
    for (int i = 0; i < 3; ++i) g_opt_rc[i] = YxThreadOptSet(H_THREAD_YXMAIN, 3, g_opt[i].stack);
    YxTickCountGet();  // the bound is checked again at this firmware call
    return buf[0];
}

TEST(KernelEdges, ThreadOptSetRefusesAStackSmallerThanTheDepthInUse) {
    // 20 KiB of host stack count as 10 KiB of console stack (sanitizer
    // builds divide by more, but their frames are larger: still over 2 KiB).
    const OptCase cases[3] = {{512, YXOS_ERR_STACK}, {2048, YXOS_ERR_STACK}, {65536, YXOS_ERR_OK}};
    for (int i = 0; i < 3; ++i) g_opt[i] = cases[i];
    yxtest_boot([](void*) { deep_then_ask(40); });
    ASSERT_EQ(yxhost_run_ticks(100), YXHOST_RUN_MAIN_RETURNED);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(g_opt_rc[i], cases[i].expect) << cases[i].stack;
    EXPECT_EQ(slot(H_THREAD_YXMAIN)->stk_size, 65536);
}

// ---- a lock leaves interrupts as its caller had them -------------------------

// What the interrupt mask was after each lock and unlock: the heap's own,
// and a resource lock taken by hand, first with interrupts masked (a
// critical section such as YxTimerKill's, which frees a stack), then not.
struct MaskSeen {
    int after_free_masked = -1, after_lock_masked = -1, after_unlock_masked = -1;
    int after_free_open = -1, after_lock_open = -1;
};
MaskSeen g_mask;

TEST(KernelEdges, LocksLeaveInterruptsAsTheCallerHadThem) {
    g_mask = MaskSeen{};
    yxtest_boot([](void*) {
        void* p = yx_mem_func.malloc(64);
        ARMDisableInterrupt();
        yx_mem_func.free(p);
        g_mask.after_free_masked = _os_irq_masked();
        _yx_os_res_lock(YXOS_RESID_FIO);
        g_mask.after_lock_masked = _os_irq_masked();
        _yx_os_res_unlock(YXOS_RESID_FIO);
        g_mask.after_unlock_masked = _os_irq_masked();
        ARMEnableInterrupt();
        yx_mem_func.free(yx_mem_func.malloc(64));
        g_mask.after_free_open = _os_irq_masked();
        _yx_os_res_lock(YXOS_RESID_FIO);
        g_mask.after_lock_open = _os_irq_masked();
        _yx_os_res_unlock(YXOS_RESID_FIO);
    });
    ASSERT_EQ(yxhost_run_ticks(10), YXHOST_RUN_MAIN_RETURNED);
    EXPECT_EQ(g_mask.after_free_masked, 1) << "a heap call let interrupts into a masked section";
    EXPECT_EQ(g_mask.after_lock_masked, 1);
    EXPECT_EQ(g_mask.after_unlock_masked, 1);
    EXPECT_EQ(g_mask.after_free_open, 0);
    EXPECT_EQ(g_mask.after_lock_open, 0);
}

}  // namespace
