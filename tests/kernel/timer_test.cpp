// Program timers: periods, argument checks, pause/resume/kill, and the
// network thread's life cycle.
#include <gtest/gtest.h>

#include <vector>

#include "test_machine.h"
#include "yxmem.h"
#include "yxos/yxos_internal.h"

namespace {

// Checks program timers and the network thread, either by reading the thread table and gProgTimer
// after direct calls, or by running a main function on the machine for a limited number of ticks.
// A timer is first described with YxTimerOptSet and then started with YxTimerSet, which brings its
// thread slot into service. The callbacks report through g_runs and g_steps, which outlive a test,
// so the tests that use them reset them before booting.
YX_THREAD* slot(int i) { return &_yx_thread_list[i]; }
void nop() {}

std::vector<uint32_t> g_runs;
void record_run() { g_runs.push_back(yxhost_ticks()); }

TEST(Timer, FirstRunAfterHalfAPeriodThenEveryPeriod) {
    g_runs.clear();
    yxtest_boot([](void*) {
        YxTimerOptSet(0, 100, 0, record_run);  // d = 5
        YxTimerSet(0);
        // Keeps main from returning, so the run ends by its tick limit.
        YxThreadSleep(100000);
    });
    ASSERT_EQ(yxhost_run_ticks(20), YXHOST_RUN_TICKS);
    // A period of 5 halves to 2 in whole numbers; the first run is logged at tick 3 and the others
    // follow 5 ticks apart.
    EXPECT_EQ(g_runs, (std::vector<uint32_t>{3, 8, 13, 18}));
}

struct SetCase {
    int tps;
    int result;
    int period;  // t_max_delay once set
};

class TimerSet : public ::testing::TestWithParam<SetCase> {};

TEST_P(TimerSet, RateLimits) {
    yxtest_boot_library();
    const SetCase& c = GetParam();
    ASSERT_EQ(YxTimerOptSet(2, c.tps, 0, nop), YXOS_ERR_OK);
    EXPECT_EQ(YxTimerSet(2), c.result);
    if (c.result == YXOS_ERR_OK) {
        EXPECT_EQ(slot(H_THREAD_TMR2)->t_max_delay, c.period);
        EXPECT_EQ(slot(H_THREAD_TMR2)->t_delay_tick, c.period / 2);
        EXPECT_EQ(slot(H_THREAD_TMR2)->t_state, YXOS_STAT_SUSPEND);
        EXPECT_EQ(gProgTimer[2].enableflag, 1);
    } else {
        EXPECT_EQ(slot(H_THREAD_TMR2)->t_state, YXOS_STAT_NO_OPER);
    }
}

// At 500 ticks a second, 100 runs a second make a period of 5 ticks. A rate of 501 would need less
// than one tick and is refused; 500 gives the shortest period, 1, whose half is 0.
INSTANTIATE_TEST_SUITE_P(Table, TimerSet,
                         ::testing::Values(SetCase{501, YXOS_ERR_NOEFFECT, 0}, SetCase{500, YXOS_ERR_OK, 1},
                                           SetCase{100, YXOS_ERR_OK, 5}, SetCase{1, YXOS_ERR_OK, 500}));

TEST(Timer, OptSetChecksInOrder) {
    yxtest_boot_library();
    // All three arguments are bad here. The second call shows that the function is checked before
    // the index, so this INVALIDARG can only come from the zero rate.
    EXPECT_EQ(YxTimerOptSet(9, 0, 0, nullptr), YXOS_ERR_INVALIDARG);  // rate first
    EXPECT_EQ(YxTimerOptSet(9, 10, 0, nullptr), YXOS_ERR_NOEFFECT);   // then the function
    EXPECT_EQ(YxTimerOptSet(9, 10, 0, nop), YXOS_ERR_INVALIDARG);     // then the index
    EXPECT_EQ(YxTimerOptSet(-1, 10, 0, nop), YXOS_ERR_INVALIDARG);
    EXPECT_EQ(YxTimerSet(4), YXOS_ERR_INVALIDARG);
    EXPECT_EQ(YxTimerPause(4), YXOS_ERR_INVALIDARG);
    EXPECT_EQ(YxTimerResume(-1), YXOS_ERR_INVALIDARG);
    EXPECT_EQ(YxTimerSet(0), YXOS_ERR_NOEFFECT);  // never described
}

TEST(Timer, StartTwiceKillAndStartAgain) {
    yxtest_boot_library();
    ASSERT_EQ(YxTimerOptSet(1, 50, 7, nop), YXOS_ERR_OK);
    ASSERT_EQ(YxTimerSet(1), YXOS_ERR_OK);
    EXPECT_EQ(slot(H_THREAD_TMR1)->t_max_run, 7);
    EXPECT_EQ(slot(H_THREAD_TMR1)->stk_size, yxhost_stack_size(H_THREAD_TMR1));
    EXPECT_EQ(YxTimerSet(1), YXOS_ERR_ALREADY_USED);
    EXPECT_EQ(YxTimerOptSet(1, 10, 0, nop), YXOS_ERR_ALREADY_USED);
    EXPECT_EQ(gProgTimer[1].tmr_tps, 50);  // unchanged
    // Kill empties the slot but keeps the description, so YxTimerSet below can start the timer
    // again without another YxTimerOptSet.
    YxTimerKill(1);
    EXPECT_EQ(slot(H_THREAD_TMR1)->t_state, YXOS_STAT_NO_OPER);
    EXPECT_EQ(slot(H_THREAD_TMR1)->init_stack_ptr, nullptr);
    EXPECT_EQ(gProgTimer[1].enableflag, 0);
    EXPECT_EQ(gProgTimer[1].irq_tmrfunc, nop);  // the description stays
    EXPECT_EQ(YxTimerResume(1), YXOS_ERR_NOEFFECT);
    EXPECT_EQ(YxTimerSet(1), YXOS_ERR_OK);
}

TEST(Timer, KillOfNeverStartedTimerDoesNothing) {
    yxtest_boot_library();
    YX_THREAD before = *slot(H_THREAD_TMR3);
    unsigned free_before = yx_mem_func.availablemem();
    YxTimerKill(3);
    EXPECT_EQ(slot(H_THREAD_TMR3)->t_state, before.t_state);
    // An unchanged amount of free memory shows that the kill gave back no stack.
    EXPECT_EQ(yx_mem_func.availablemem(), free_before);
}

TEST(Timer, PauseOfNeverStartedTimerLeavesItOutOfService) {
    yxtest_boot_library();
    EXPECT_EQ(YxTimerPause(0), YXOS_ERR_NOEFFECT);
    EXPECT_EQ(slot(H_THREAD_TMR0)->t_state, YXOS_STAT_NO_OPER);
    EXPECT_EQ(YxTimerResume(0), YXOS_ERR_NOEFFECT);
    EXPECT_EQ(slot(H_THREAD_TMR0)->t_state, YXOS_STAT_NO_OPER);
}

TEST(Timer, PauseAndResumeOnTheMachine) {
    g_runs.clear();
    static int pause_rc, resume_rc;
    yxtest_boot([](void*) {
        YxTimerOptSet(0, 100, 0, record_run);
        YxTimerSet(0);
        YxThreadSleep(9);  // runs at 3 and 8
        pause_rc = YxTimerPause(0);
        YxThreadSleep(20);  // none while paused
        resume_rc = YxTimerResume(0);  // at tick 30: next run a full period later
        YxThreadSleep(100000);
    });
    // Resumed at tick 30, the timer runs at 35 and would be due again at 40, where this run stops.
    ASSERT_EQ(yxhost_run_ticks(40), YXHOST_RUN_TICKS);
    EXPECT_EQ(pause_rc, YXOS_ERR_OK);
    EXPECT_EQ(resume_rc, YXOS_ERR_OK);
    EXPECT_EQ(g_runs, (std::vector<uint32_t>{3, 8, 35}));
}

void holding_timer() {
    static bool once = false;
    // The timer's period is one tick, so without this guard it would ask for the resource again on
    // later runs.
    if (once) return;
    once = true;
    _yx_os_res_lock(YXOS_RESID_GDI);  // keeps it: the slot's t_flag stays set
}

TEST(Timer, TimerHoldingAResourceCannotBePaused) {
    static int rc = -1;
    yxtest_boot([](void*) {
        YxTimerOptSet(0, 500, 0, holding_timer);
        YxTimerSet(0);
        // Gives the timer time to run and take the resource before the pause is tried.
        YxThreadSleep(3);
        rc = YxTimerPause(0);
    });
    ASSERT_EQ(yxhost_run_ticks(10), YXHOST_RUN_MAIN_RETURNED);
    EXPECT_EQ(rc, YXOS_ERR_PENDED_THREAD);
}

int g_steps = 0;
void net_step() { ++g_steps; }

TEST(NetThread, StepsEveryFiftyTicksUntilDeleted) {
    g_steps = 0;
    static int avail_before, avail_on, avail_after;
    yxtest_boot([](void*) {
        avail_before = _is_yxnet_available();
        YxNetThreadAct(net_step);
        avail_on = _is_yxnet_available();
        YxThreadSleep(120);  // steps at about 0, 50, 100
        YxNetThreadDelete();
        avail_after = _is_yxnet_available();
    });
    ASSERT_EQ(yxhost_run_ticks(400), YXHOST_RUN_MAIN_RETURNED);
    EXPECT_EQ(avail_before, 0);
    EXPECT_EQ(avail_on, 1);
    EXPECT_EQ(avail_after, 0);
    // The 120 ticks of sleep take in the steps near 0, 50 and 100, and the thread is gone before
    // one at 150.
    EXPECT_EQ(g_steps, 3);
    EXPECT_EQ(slot(H_THREAD_NET)->init_stack_ptr, nullptr);
    EXPECT_EQ(slot(H_THREAD_NET)->t_priority, YXOS_PRIO_SOFT_RT);
}

TEST(NetThread, ClearedStepFunctionTakesThreadOutOfService) {
    g_steps = 0;
    yxtest_boot([](void*) {
        YxNetThreadAct(net_step);
        YxThreadSleep(10);
        net_tk_yield = nullptr;  // the next step finds no function
        // Long enough to pass the step due near tick 50, which finds the null pointer and adds
        // nothing to g_steps.
        YxThreadSleep(100);
    });
    ASSERT_EQ(yxhost_run_ticks(200), YXHOST_RUN_MAIN_RETURNED);
    EXPECT_EQ(g_steps, 1);
    EXPECT_EQ(slot(H_THREAD_NET)->t_state, YXOS_STAT_NO_OPER);
}

}  // namespace
