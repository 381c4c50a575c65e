// Kernel scenarios on the processor with real timer interrupts: threads
// contending for a resource, timers, sleeps, time slices, and a busy thread
// displaced by the tick.
#include "harness.h"
#include "yxfw_os.h"
#include "yxmem.h"
#include "yxos/yxos_internal.h"

namespace {

YX_THREAD* slot(int i) { return &_yx_thread_list[i]; }
// Kernel ticks (2 ms) read off the millisecond count. That count is a
// timer of its own, whose interrupts the emulator drops now and then when
// the host thread runs late, so measured spans may come out a little short
// (never long): the lower bounds below allow for it.
unsigned ticks() { return YxTickCountGet() / 2; }

char g_order[8];
int g_n;
void note(char c) {
    if (g_n < 7) g_order[g_n++] = c;
    g_order[g_n] = 0;
}

void contender_a() {
    _yx_os_res_lock(YXOS_RESID_FIO);
    note('A');
    _yx_os_res_unlock(YXOS_RESID_FIO);
    YxTimerKill(0);
}

void contender_b() {
    _yx_os_res_lock(YXOS_RESID_FIO);
    note('B');
    _yx_os_res_unlock(YXOS_RESID_FIO);
    YxTimerKill(1);
}

}  // namespace

ARM_TEST(three_threads_queue_in_arrival_order) {
    g_n = 0;
    _yx_os_res_lock(YXOS_RESID_FIO);
    note('m');
    YxTimerOptSet(0, 500, 0, contender_a);
    YxTimerOptSet(1, 500, 0, contender_b);
    CHECK_EQ(YxTimerSet(0), YXOS_ERR_OK);
    YxThreadSleep(2);  // A queues first: it started first
    CHECK_EQ(YxTimerSet(1), YXOS_ERR_OK);
    YxThreadSleep(4);
    CHECK_EQ(slot(H_THREAD_TMR0)->t_state, YXOS_STAT_PEND);
    CHECK_EQ(slot(H_THREAD_TMR1)->t_state, YXOS_STAT_PEND);
    CHECK(_yx_t_lock_thread[YXOS_RESID_FIO] == slot(H_THREAD_YXMAIN));
    note('r');
    _yx_os_res_unlock(YXOS_RESID_FIO);
    YxThreadSleep(2);
    CHECK(g_order[0] == 'm' && g_order[1] == 'r' && g_order[2] == 'A' && g_order[3] == 'B');
    CHECK(_yx_t_lock_thread[YXOS_RESID_FIO] == nullptr);
    CHECK_EQ(slot(H_THREAD_TMR0)->t_state, YXOS_STAT_NO_OPER);
    CHECK_EQ(slot(H_THREAD_TMR1)->t_state, YXOS_STAT_NO_OPER);
}

namespace {
unsigned g_runs[8];
int g_run_count;
void record_run() {
    if (g_run_count < 8) g_runs[g_run_count] = ticks();
    ++g_run_count;
}
}  // namespace

ARM_TEST(timer_runs_every_period) {
    g_run_count = 0;
    unsigned start = ticks();
    YxTimerOptSet(2, 100, 0, record_run);  // a period of 5 ticks
    CHECK_EQ(YxTimerSet(2), YXOS_ERR_OK);
    YxThreadSleep(24);
    YxTimerKill(2);
    CHECK(g_run_count >= 4 && g_run_count <= 5);
    CHECK(g_runs[0] - start >= 1 && g_runs[0] - start <= 4);  // first after 3 ticks
    for (int i = 1; i < 4; ++i) {
        unsigned gap = g_runs[i] - g_runs[i - 1];
        CHECK(gap >= 3 && gap <= 6);
    }
}

ARM_TEST(sleep_lasts_its_ticks) {
    unsigned t0 = YxTickCountGet();
    YxThreadSleep(25);
    unsigned ms = YxTickCountGet() - t0;
    // 25 ticks of 2 ms; 44 to 49 seen on a quiet host (see ticks()).
    CHECK(ms >= 40 && ms <= 54);
}

namespace {
volatile int g_flag;
void set_flag() {
    g_flag = 1;
    YxTimerKill(3);
}
}  // namespace

// The application spins in pure arithmetic, never calling the library:
// only the tick interrupt can hand the processor to the timer thread.
ARM_TEST(busy_thread_is_displaced_by_the_tick) {
    g_flag = 0;
    YxTimerOptSet(3, 500, 0, set_flag);
    CHECK_EQ(YxTimerSet(3), YXOS_ERR_OK);
    unsigned long spins = 0;
    while (!g_flag && spins < 400000000ul) ++spins;
    CHECK_EQ(g_flag, 1);
    CHECK(spins > 0);
}

namespace {
volatile unsigned long g_spin_a, g_spin_b;
volatile int g_stop;
void spin_a() {
    while (!g_stop) g_spin_a = g_spin_a + 1;
}
void spin_b() {
    while (!g_stop) g_spin_b = g_spin_b + 1;
}
}  // namespace

// Two busy timer threads of equal priority with a 2-tick slice share the
// processor while YxMain sleeps: each gets its turn although neither ever
// yields. They run below YxMain so that its wake-up displaces them.
ARM_TEST(time_slices_share_the_processor) {
    g_spin_a = 0;
    g_spin_b = 0;
    g_stop = 0;
    YxTimerOptSet(0, 500, 2, spin_a);
    YxTimerOptSet(1, 500, 2, spin_b);
    YxTimerSet(0);
    YxTimerSet(1);
    slot(H_THREAD_TMR0)->t_priority = YXOS_PRIO_BELOW_NORMAL;
    slot(H_THREAD_TMR1)->t_priority = YXOS_PRIO_BELOW_NORMAL;
    YxThreadSleep(40);
    unsigned long a_seen = g_spin_a;
    unsigned long b_seen = g_spin_b;
    g_stop = 1;
    YxTimerKill(0);
    YxTimerKill(1);
    CHECK(a_seen > 0);
    CHECK(b_seen > 0);
}

// A thread below YxMain that never yields, set up as an application sets
// up a background job (YxThreadOptSet on a timer slot, then YxTimerSet):
// it keeps its priority, runs while YxMain sleeps, and every sleep of
// YxMain still ends on time, as the tick that wakes YxMain displaces it.
ARM_TEST(sleep_ends_on_time_over_a_busy_lower_thread) {
    g_stop = 0;
    g_spin_a = 0;
    CHECK_EQ(YxThreadOptSet(H_THREAD_TMR0, YXOS_PRIO_LOW, 1024), YXOS_ERR_OK);
    CHECK_EQ(YxTimerOptSet(0, 500, 0, spin_a), YXOS_ERR_OK);
    CHECK_EQ(YxTimerSet(0), YXOS_ERR_OK);
    CHECK_EQ(slot(H_THREAD_TMR0)->t_priority, YXOS_PRIO_LOW);
    for (int i = 0; i < 5; ++i) {
        unsigned long before = g_spin_a;
        unsigned t0 = YxTickCountGet();
        YxThreadSleep(10);
        unsigned ms = YxTickCountGet() - t0;
        // 9 to 10 ticks of 2 ms, by where in a tick the sleep began.
        CHECK(ms >= 16 && ms <= 21);
        CHECK(g_spin_a > before);
    }
    g_stop = 1;
    YxTimerKill(0);
    slot(H_THREAD_TMR0)->t_priority = YXOS_PRIO_ABOVE_NORMAL;
}

namespace {
volatile unsigned long g_sink;  // keeps the waiting loops
}  // namespace

// A heap call inside a section with interrupts masked (as YxTimerKill frees
// a timer's stack in one) keeps them masked: the interrupt that fell due
// meanwhile is taken only when the section ends.
ARM_TEST(a_heap_call_in_a_masked_section_lets_no_interrupt_in) {
    void* p = yx_mem_func.malloc(64);
    CHECK(p != nullptr);
    ARMDisableInterrupt();
    unsigned before = YxTickCountGet();
    for (unsigned long i = 0; i < 100000; ++i) g_sink = i;  // milliseconds: the timer falls due
    yx_mem_func.free(p);
    unsigned after_free = YxTickCountGet();
    ARMEnableInterrupt();
    for (unsigned long i = 0; i < 100; ++i) g_sink = i;
    CHECK_EQ(after_free, before);
    CHECK(YxTickCountGet() != before);
}
