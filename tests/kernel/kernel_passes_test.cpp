// The kernel's bookkeeping without running threads: initial slots, the
// initial frame, the two scheduling passes and the stack/priority change.
#include <gtest/gtest.h>

#include "test_machine.h"
#include "yxmem.h"
#include "yxos/yxos_internal.h"

namespace {

// Checks kernel state with no thread running: each test boots the library, writes thread slots by
// hand, then calls a scheduling pass or a setup function directly and reads the slots back. The
// passes share the slot table, the status bits, the current thread and the chosen thread, so a
// test has to set whatever its pass depends on before the call. Parking comes before readying,
// because it would undo it. The parameterised suites reuse the same fixture for ageing and for
// stack and priority changes.
class KernelPasses : public ::testing::Test {
protected:
    void SetUp() override { yxtest_boot_library(); }
    YX_THREAD* t(int i) { return &_yx_thread_list[i]; }
    void make_ready(int i, int prio, int stop) {
        t(i)->t_state = YXOS_STAT_READY;
        t(i)->t_priority = prio;
        t(i)->t_stop_tick = stop;
    }
    // The loop starts at the main thread's slot, so the idle slot below it stays ready and a pass
    // still has a thread to choose.
    void park_all_but_idle() {
        for (int i = H_THREAD_YXMAIN; i < YXOS_MAX_THREADS; ++i) t(i)->t_state = YXOS_STAT_NO_OPER;
    }
};

TEST_F(KernelPasses, InitialSlots) {
    struct Expect {
        int prio, state, stack;
        bool has_stack;
    };
    // The row index is the slot number. Slots without a stack must show both size 0 and a null
    // block pointer; the main slot's size is asked from the host because it is not a constant
    // here.
    const Expect want[8] = {
        {0, YXOS_STAT_NO_OPER, 2048, true}, {6, YXOS_STAT_READY, 256, true},
        {3, YXOS_STAT_READY, yxhost_stack_size(2), true}, {1, YXOS_STAT_NO_OPER, 0, false},
        {2, YXOS_STAT_NO_OPER, 0, false},   {2, YXOS_STAT_NO_OPER, 0, false},
        {2, YXOS_STAT_NO_OPER, 0, false},   {2, YXOS_STAT_NO_OPER, 0, false},
    };
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t(i)->t_id, i);
        EXPECT_EQ(t(i)->t_priority, want[i].prio);
        EXPECT_EQ(t(i)->t_state, want[i].state);
        EXPECT_EQ(t(i)->stk_size, want[i].stack);
        EXPECT_EQ(t(i)->init_stack_ptr != nullptr, want[i].has_stack);
        EXPECT_EQ(t(i)->t_max_run, YXOS_DFT_RUNNING_TIME);
        EXPECT_EQ(t(i)->t_flag, 0);
    }
    // The main thread is already chosen, but none is current, since nothing has run yet.
    EXPECT_EQ(_yx_highest_thread, t(H_THREAD_YXMAIN));
    EXPECT_EQ(_yx_cur_thread, nullptr);
    EXPECT_EQ(_yx_t_count, 8);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(gProgTimer[i].tmr_tps, 2);
        EXPECT_EQ(gProgTimer[i].enableflag, 0);
    }
}

TEST_F(KernelPasses, InitialFrame) {
    alignas(8) int stack[64] = {};
    // Worked through: top lies 252 bytes into the array and rounds down to 248. The 64-byte frame
    // then starts at byte 184, which is stack[46], and its last word, the entry address, is
    // stack[61].
    int* top = stack + 63;  // not a multiple of 8 bytes: rounded down
    int* sp = _os_init_thread_stack(_os_idle_thread, top);
    int* rounded = (int*)((unsigned long)top & ~7ul);
    EXPECT_EQ((char*)rounded - (char*)sp, 64);
    EXPECT_EQ(sp[0], 0x53);
    for (int i = 1; i < 15; ++i) EXPECT_EQ(sp[i], 0) << i;
    // The frame holds 32-bit words, so the entry address is compared after the same narrowing to
    // int.
    EXPECT_EQ(sp[15], (int)(long)_os_idle_thread);
    // The slot's own frame sits at the end of its stack block.
    YX_THREAD* idle = t(H_THREAD_IDLE);
    EXPECT_EQ((char*)idle->stack_ptr, (char*)idle->init_stack_ptr + idle->stk_size - 64);
}

TEST_F(KernelPasses, TiesGoToLaterSlotVoluntarilyAndEarlierAtTicks) {
    park_all_but_idle();
    make_ready(4, 2, 5);
    make_ready(6, 2, 5);
    _yx_os_schedule();
    EXPECT_EQ(_yx_highest_thread, t(6));
    // With the lock bit set, a tick pass would keep the running thread instead of choosing anew.
    _yx_os_status &= ~YXOS_CONT_SCHED_LOCKED;
    // Both slots are set up again so that the tick pass starts from equal stop ticks, whatever the
    // first pass did to them.
    make_ready(4, 2, 5);
    make_ready(6, 2, 5);
    _yx_os_tick_sched();  // both age by one: still equal
    EXPECT_EQ(_yx_highest_thread, t(4));
}

// A smaller number is more urgent, so main at 2 and sound at 0 would both beat idle at 6 if the
// pass considered them. Slot 5 cannot be chosen while it waits for a resource, yet its stop tick
// still goes from 3 to 4.
TEST_F(KernelPasses, VoluntaryPassAgesWaitersAndSkipsRunAndSound) {
    park_all_but_idle();
    t(H_THREAD_YXMAIN)->t_state = YXOS_STAT_RUN;
    t(H_THREAD_YXMAIN)->t_priority = 2;
    t(5)->t_state = YXOS_STAT_PEND;
    t(5)->t_stop_tick = 3;
    make_ready(H_THREAD_SOUND, 0, 0);
    _yx_os_schedule();
    EXPECT_EQ(_yx_highest_thread, t(H_THREAD_IDLE));
    EXPECT_EQ(t(5)->t_stop_tick, 4);
}

// The slice ends when the run count exceeds t_max_run, not when it reaches it: with 3, the thread
// survives three ticks and loses the processor at the fourth.
TEST_F(KernelPasses, TimeSliceEndsAfterMaxRun) {
    _yx_os_status &= ~YXOS_CONT_SCHED_LOCKED;
    park_all_but_idle();
    YX_THREAD* m = t(H_THREAD_YXMAIN);
    m->t_state = YXOS_STAT_RUN;
    m->t_max_run = 3;
    m->t_run_tick = 0;
    // Booting leaves no current thread, so the test names the running one itself.
    _yx_cur_thread = m;
    for (int tick = 1; tick <= 3; ++tick) {
        _yx_os_tick_sched();
        EXPECT_EQ(m->t_state, YXOS_STAT_RUN) << tick;
    }
    _yx_os_tick_sched();
    EXPECT_EQ(m->t_state, YXOS_STAT_READY);
    // The thread is made ready early enough to age in the same pass, hence 1 and not 0.
    EXPECT_EQ(m->t_stop_tick, 1);
    EXPECT_EQ(_yx_highest_thread, m);  // competes again at once
}

// Main has two reasons to lose the processor: its slice is long over (5 against 1) and slot 4 is
// more urgent. The lock bit must override both.
TEST_F(KernelPasses, SchedulerLockKeepsRunningThread) {
    park_all_but_idle();
    YX_THREAD* m = t(H_THREAD_YXMAIN);
    m->t_state = YXOS_STAT_RUN;
    m->t_max_run = 1;
    m->t_run_tick = 5;
    make_ready(4, 2, 0);
    _yx_cur_thread = m;
    _yx_os_status |= YXOS_CONT_SCHED_LOCKED;
    _yx_os_tick_sched();
    EXPECT_EQ(_yx_highest_thread, m);
    EXPECT_EQ(m->t_state, YXOS_STAT_RUN);
}

// Unlike a time slice, a delay ends when its count reaches the limit: with 2, the first tick
// leaves the thread suspended and the second wakes it. Waking also clears the count, and the
// thread can be chosen in that same pass.
TEST_F(KernelPasses, SuspendWakesWhenDelayReached) {
    _yx_os_status &= ~YXOS_CONT_SCHED_LOCKED;
    park_all_but_idle();
    YX_THREAD* m = t(H_THREAD_YXMAIN);
    m->t_state = YXOS_STAT_SUSPEND;
    m->t_max_delay = 2;
    m->t_delay_tick = 0;
    _yx_os_tick_sched();
    EXPECT_EQ(m->t_state, YXOS_STAT_SUSPEND);
    _yx_os_tick_sched();
    EXPECT_EQ(m->t_state, YXOS_STAT_READY);
    EXPECT_EQ(m->t_delay_tick, 0);
    EXPECT_EQ(m->t_stop_tick, 1);
    EXPECT_EQ(_yx_highest_thread, m);
}

struct AgeingCase {
    bool prio_rev;
    int lower_stop;  // stop tick of the priority-5 slot behind a priority-3 slot at 0
    bool lower_wins;
};

class Ageing : public KernelPasses, public ::testing::WithParamInterface<AgeingCase> {};

// Priorities 3 and 5 are two levels apart, so slot 6 needs a lead of more than 2 * 8 = 16 stop
// ticks: 16 still loses and 17 wins. Without the PRIO_REV bit even a lead of 100 changes nothing.
TEST_P(Ageing, LowerPriorityWinsOnlyPastEightPerLevel) {
    const AgeingCase& c = GetParam();
    // Both bits are cleared first, so the case alone decides whether ageing can outweigh priority.
    _yx_os_status &= ~(YXOS_CONT_SCHED_LOCKED | YXOS_CONT_PRIO_REV);
    if (c.prio_rev) _yx_os_status |= YXOS_CONT_PRIO_REV;
    park_all_but_idle();
    make_ready(4, 3, -1);           // ages to 0 in the pass
    make_ready(6, 5, c.lower_stop - 1);  // ages to lower_stop
    _yx_os_tick_sched();
    EXPECT_EQ(_yx_highest_thread, c.lower_wins ? t(6) : t(4));
}

INSTANTIATE_TEST_SUITE_P(Table, Ageing,
                         ::testing::Values(AgeingCase{false, 100, false}, AgeingCase{true, 16, false},
                                           AgeingCase{true, 17, true}, AgeingCase{true, 0, false}));

struct OptCase {
    int th, prio, size, result;
};

class ThreadOpt : public KernelPasses, public ::testing::WithParamInterface<OptCase> {};

TEST_P(ThreadOpt, Arguments) {
    const OptCase& c = GetParam();
    // Slot 0 stands in for an invalid handle so that the table is not indexed out of bounds; the
    // copy is then not compared.
    YX_THREAD before = *t(c.th < 8 && c.th >= 0 ? c.th : 0);
    EXPECT_EQ(YxThreadOptSet((H_THREAD)c.th, c.prio, c.size), c.result);
    if (c.result != YXOS_ERR_OK && c.th >= 0 && c.th < 8) {
        EXPECT_EQ(t(c.th)->stk_size, before.stk_size);
        EXPECT_EQ(t(c.th)->t_priority, before.t_priority);
        EXPECT_EQ(t(c.th)->init_stack_ptr, before.init_stack_ptr);
    }
}

// 0x7fffff80 is already a multiple of 128 and needs no rounding, while rounding 0x7fffffff up
// would overflow an int. Both have to end in the same error.
INSTANTIATE_TEST_SUITE_P(
    Table, ThreadOpt,
    ::testing::Values(OptCase{H_THREAD_IDLE, 3, 1024, YXOS_ERR_INVALIDARG},
                      OptCase{H_THREAD_SOUND, 3, 1024, YXOS_ERR_INVALIDARG},
                      OptCase{8, 3, 1024, YXOS_ERR_INVALIDARG},
                      OptCase{-1, 3, 1024, YXOS_ERR_INVALIDARG},
                      OptCase{H_THREAD_YXMAIN, 1, 1024, YXOS_ERR_INVALIDARG},
                      OptCase{H_THREAD_YXMAIN, 6, 1024, YXOS_ERR_INVALIDARG},
                      OptCase{H_THREAD_YXMAIN, 3, 100, YXOS_ERR_STACK},
                      OptCase{H_THREAD_TMR1, 4, 300, YXOS_ERR_OK},
                      // too large to round up, or for any heap
                      OptCase{H_THREAD_TMR2, 3, 0x7fffffff, YXOS_ERR_OUTOFMEM},
                      OptCase{H_THREAD_TMR2, 3, 0x7fffff80, YXOS_ERR_OUTOFMEM}));

// Sizes round up to a multiple of 128, so 300 becomes 384 and the 64-byte initial frame starts 320
// bytes into the new block.
TEST_F(KernelPasses, StackSizeRoundsUpAndStacklessSlotGetsFreshFrame) {
    YX_THREAD* tm = t(H_THREAD_TMR1);
    ASSERT_EQ(YxThreadOptSet(H_THREAD_TMR1, 4, 300), YXOS_ERR_OK);
    EXPECT_EQ(tm->stk_size, 384);
    EXPECT_EQ(tm->t_priority, 4);
    ASSERT_NE(tm->init_stack_ptr, nullptr);
    EXPECT_EQ((char*)tm->stack_ptr, (char*)tm->init_stack_ptr + 384 - 64);
    EXPECT_EQ(tm->stack_ptr[0], 0x53);
}

TEST_F(KernelPasses, OutOfMemoryLeavesSlotUnchanged) {
    // Eat the heap so no stack fits.
    while (yx_mem_func.malloc(4096)) {
    }
    // The first loop can leave free pieces smaller than 4096 bytes; this one uses up those that
    // still hold 64.
    while (yx_mem_func.malloc(64)) {
    }
    YX_THREAD before = *t(H_THREAD_TMR2);
    EXPECT_EQ(YxThreadOptSet(H_THREAD_TMR2, 3, 4096), YXOS_ERR_OUTOFMEM);
    EXPECT_EQ(t(H_THREAD_TMR2)->init_stack_ptr, before.init_stack_ptr);
    EXPECT_EQ(t(H_THREAD_TMR2)->stk_size, before.stk_size);
    // The requested priority is valid by itself, so this shows that a failed allocation also holds
    // back the priority change.
    EXPECT_EQ(t(H_THREAD_TMR2)->t_priority, before.t_priority);
}

TEST_F(KernelPasses, KernelInitReportsAHeapTooSmallForStacks) {
    // This boots a second time, over the normal boot from SetUp, with a heap smaller than the
    // sound slot's 2048-byte stack.
    yxhost_config cfg{};
    cfg.heap_bytes = 1024;  // not even the sound thread's stack fits
    EXPECT_NE(yxhost_boot(&cfg), 0);
}

}  // namespace
