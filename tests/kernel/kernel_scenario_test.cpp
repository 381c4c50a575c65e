// Threads really running on the virtual console, on the deterministic
// clock: resource contention, hand-off, ageing, sleeping and preemption.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_machine.h"
#include "yxos/yxos_internal.h"

namespace {

std::vector<std::string> g_log;
void log(const std::string& s) { g_log.push_back(s + "@" + std::to_string(yxhost_ticks())); }

YX_THREAD* slot(int i) { return &_yx_thread_list[i]; }

// --- three threads contend for one resource --------------------------------

void contender_a() {
    _yx_os_res_lock(YXOS_RESID_FIO);
    log("A got");
    _yx_os_res_unlock(YXOS_RESID_FIO);
    YxTimerKill(0);
}

void contender_b() {
    _yx_os_res_lock(YXOS_RESID_FIO);
    log("B got");
    _yx_os_res_unlock(YXOS_RESID_FIO);
    YxTimerKill(1);
}

int g_main_flag_after = -1;

void holder_main(void*) {
    _yx_os_res_lock(YXOS_RESID_FIO);
    log("main got");
    YxTimerOptSet(0, 500, 0, contender_a);
    YxTimerOptSet(1, 500, 0, contender_b);
    YxTimerSet(0);
    YxTimerSet(1);
    YxThreadSleep(5);  // the timers queue up behind the sleeping holder
    log("main wakes");
    _yx_os_res_unlock(YXOS_RESID_FIO);
    log("main back");
    g_main_flag_after = slot(H_THREAD_YXMAIN)->t_flag;
}

TEST(KernelScenario, ThreeThreadsQueueOnOneResourceInArrivalOrder) {
    g_log.clear();
    yxtest_boot(holder_main);
    ASSERT_EQ(yxhost_run_ticks(3), YXHOST_RUN_TICKS);
    // Both timers wait; the holder sleeps and was not woken by the waiters.
    EXPECT_EQ(slot(H_THREAD_TMR0)->t_state, YXOS_STAT_PEND);
    EXPECT_EQ(slot(H_THREAD_TMR1)->t_state, YXOS_STAT_PEND);
    EXPECT_EQ(slot(H_THREAD_YXMAIN)->t_state, YXOS_STAT_SUSPEND);
    EXPECT_EQ(_yx_t_lock_thread[YXOS_RESID_FIO], slot(H_THREAD_YXMAIN));
    EXPECT_EQ(_yx_pend_rw_idx[YXOS_RESID_FIO].wr - _yx_pend_rw_idx[YXOS_RESID_FIO].rd, 2);
    EXPECT_EQ(slot(H_THREAD_YXMAIN)->t_flag, YXOS_FLAG_PEND_FIO);

    ASSERT_EQ(yxhost_run_ticks(20), YXHOST_RUN_MAIN_RETURNED);
    std::vector<std::string> order;
    for (auto& s : g_log) order.push_back(s.substr(0, s.find('@')));
    EXPECT_EQ(order, (std::vector<std::string>{"main got", "main wakes", "A got", "B got", "main back"}));
    EXPECT_EQ(_yx_t_lock_thread[YXOS_RESID_FIO], nullptr);
    // A hand-off leaves the releasing thread's bit set; only a release with
    // an empty queue clears a bit, and it is the last receiver's.
    EXPECT_EQ(g_main_flag_after, YXOS_FLAG_PEND_FIO);
}

// --- a waiter hands the processor straight to a ready holder --------------

void waiter_timer() {
    log("T wants");
    _yx_os_res_lock(YXOS_RESID_GDI);
    log("T got");
    _yx_os_res_unlock(YXOS_RESID_GDI);
    YxTimerKill(0);
}

void busy_holder_main(void*) {
    _yx_os_res_lock(YXOS_RESID_GDI);
    YxTimerOptSet(0, 500, 0, waiter_timer);
    YxTimerSet(0);
    // Busy until the timer has displaced us and handed the processor back.
    while (g_log.empty()) YxTickCountGet();
    log("main releases");
    _yx_os_res_unlock(YXOS_RESID_GDI);
    log("main back");
}

TEST(KernelScenario, WaiterHandsProcessorToReadyHolderAndReleaseHandsBack) {
    g_log.clear();
    yxtest_boot(busy_holder_main);
    ASSERT_EQ(yxhost_run_ticks(50), YXHOST_RUN_MAIN_RETURNED);
    std::vector<std::string> order;
    for (auto& s : g_log) order.push_back(s.substr(0, s.find('@')));
    EXPECT_EQ(order, (std::vector<std::string>{"T wants", "main releases", "T got", "main back"}));
}

// --- a killed timer does not strand the threads waiting for its resource --

void sleepy_owner() {
    _yx_os_res_lock(YXOS_RESID_NET);
    log("owner got");
    YxThreadSleep(1000);
}

void killer() {
    log("killer");
    YxTimerKill(0);
    YxTimerKill(1);
}

void stranded_main(void*) {
    YxTimerOptSet(0, 500, 0, sleepy_owner);
    YxTimerSet(0);
    YxThreadSleep(3);
    YxTimerOptSet(1, 100, 0, killer);  // first run 3 ticks after it is set
    YxTimerSet(1);
    _yx_os_res_lock(YXOS_RESID_NET);
    log("main got");
    _yx_os_res_unlock(YXOS_RESID_NET);
}

TEST(KernelScenario, KilledHolderPassesItsResourceOn) {
    g_log.clear();
    yxtest_boot(stranded_main);
    ASSERT_EQ(yxhost_run_ticks(100), YXHOST_RUN_MAIN_RETURNED);
    std::vector<std::string> order;
    for (auto& s : g_log) order.push_back(s.substr(0, s.find('@')));
    EXPECT_EQ(order, (std::vector<std::string>{"owner got", "killer", "main got"}));
    EXPECT_EQ(_yx_t_lock_thread[YXOS_RESID_NET], nullptr);
    EXPECT_EQ(slot(H_THREAD_TMR0)->t_state, YXOS_STAT_NO_OPER);
    EXPECT_EQ(slot(H_THREAD_TMR0)->init_stack_ptr, nullptr);
}

// --- preemption and time slices --------------------------------------------

int g_spins = 0;
void spinner_main(void*) {
    for (;;) {
        ++g_spins;
        YxTickCountGet();
    }
}

TEST(KernelScenario, BusyMainRunsUntilSleepOrPreemption) {
    yxtest_boot(spinner_main);
    ASSERT_EQ(yxhost_run_ticks(7), YXHOST_RUN_TICKS);
    EXPECT_EQ(yxhost_ticks(), 7u);
    EXPECT_EQ(_yx_cur_thread, slot(H_THREAD_YXMAIN));
    EXPECT_EQ(slot(H_THREAD_YXMAIN)->t_state, YXOS_STAT_RUN);
    EXPECT_EQ(slot(H_THREAD_IDLE)->t_state, YXOS_STAT_READY);
    // Time advances by the cost of each firmware call: ~2000 calls a tick.
    EXPECT_GT(g_spins, 7 * 1000);
}

int g_timer_runs = 0;
void counting_timer() { ++g_timer_runs; }

TEST(KernelScenario, TimerPreemptsBusyMainAtTheTick) {
    g_timer_runs = 0;
    yxtest_boot([](void*) {
        YxTimerOptSet(0, 100, 0, counting_timer);
        YxTimerSet(0);
        spinner_main(nullptr);
    });
    ASSERT_EQ(yxhost_run_ticks(23), YXHOST_RUN_TICKS);
    // Ticks 3, 8, 13, 18; at tick 23 the timer has just taken the processor
    // and the run ends before it acts.
    EXPECT_EQ(g_timer_runs, 4);
    EXPECT_EQ(_yx_cur_thread, slot(H_THREAD_TMR0));
    EXPECT_EQ(slot(H_THREAD_YXMAIN)->t_state, YXOS_STAT_READY);
}

TEST(KernelScenario, SleepLastsItsTicks) {
    static uint32_t woke = 0;
    yxtest_boot([](void*) {
        YxThreadSleep(10);
        woke = yxhost_ticks();
    });
    ASSERT_EQ(yxhost_run_ticks(100), YXHOST_RUN_MAIN_RETURNED);
    EXPECT_EQ(woke, 10u);
}

TEST(KernelScenario, RunsCanBeResumedAfterAPause) {
    static int steps = 0;
    steps = 0;
    yxtest_boot([](void*) {
        for (int i = 0; i < 5; ++i) {
            ++steps;
            YxThreadSleep(2);
        }
    });
    for (int i = 1; i <= 4; ++i) {
        ASSERT_EQ(yxhost_run_ticks(2), YXHOST_RUN_TICKS);
        // The wake-up at the last tick is decided but not yet acted on.
        EXPECT_EQ(steps, i) << "after " << 2 * i << " ticks";
    }
    EXPECT_EQ(yxhost_run_ticks(10), YXHOST_RUN_MAIN_RETURNED);
}

}  // namespace
