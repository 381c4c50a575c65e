// Kernel costs on the host port: a task switch pair and a resource hand-off
// between two threads, against a bare swapcontext pair (the mechanism the
// port switches with, so its physical limit), and heap allocate/free pairs
// on a heap fragmented by 1000 live blocks.
//
// Ratios: run with --benchmark_counters_tabular=true; compare
// BM_BareContextPair with BM_TaskSwitchPair and BM_ResourceHandoff.
#include <benchmark/benchmark.h>
#include <ucontext.h>

#include <vector>

#include "test_machine.h"
#include "yxfw_os.h"
#include "yxmem.h"
#include "yxos/yxos_internal.h"

namespace {

// --- the physical limit: two bare contexts ping-ponging ---------------------

ucontext_t g_a, g_b;
benchmark::State* g_state = nullptr;

void bare_partner() {
    for (;;) swapcontext(&g_b, &g_a);
}

void BM_BareContextPair(benchmark::State& state) {
    static std::vector<char> stack(256 * 1024);
    getcontext(&g_b);
    g_b.uc_stack.ss_sp = stack.data();
    g_b.uc_stack.ss_size = stack.size();
    g_b.uc_link = nullptr;
    makecontext(&g_b, bare_partner, 0);
    for (auto _ : state) swapcontext(&g_a, &g_b);  // there and back
    state.counters["switch_pairs"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareContextPair);

// --- a kernel task switch pair: YxMain and a timer thread hand the processor
// to each other through YxTaskSW ------------------------------------------

YX_THREAD* slot(int i) { return &_yx_thread_list[i]; }

void switch_to(int i) {
    ARMDisableInterrupt();
    _yx_highest_thread = slot(i);
    YxTaskSW();
    ARMEnableInterrupt();
}

void partner_body() {
    for (;;) switch_to(H_THREAD_YXMAIN);
}

void switch_main(void*) {
    YxTimerOptSet(0, 500, 0, partner_body);
    YxTimerSet(0);
    YxThreadSleep(2);  // the timer thread has started and handed back
    for (auto _ : *g_state) switch_to(H_THREAD_TMR0);
}

void BM_TaskSwitchPair(benchmark::State& state) {
    g_state = &state;
    yxtest_boot(switch_main);
    yxhost_run_until_exit();
    state.counters["switch_pairs"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TaskSwitchPair);

// --- a resource hand-off: both threads loop "take R, yield to the other,
// release R". Each of main's iterations holds two hand-offs (main's release
// to the waiting partner and back) and six switches in all: two waits, two
// hand-offs, two yields. ----------------------------------------------------

void handoff_partner() {
    for (;;) {
        _yx_os_res_lock(YXOS_RESID_GDI);
        switch_to(H_THREAD_YXMAIN);
        _yx_os_res_unlock(YXOS_RESID_GDI);
    }
}

void handoff_main(void*) {
    YxTimerOptSet(0, 500, 0, handoff_partner);
    YxTimerSet(0);
    YxThreadSleep(2);  // the partner has started and holds nothing yet
    for (auto _ : *g_state) {
        _yx_os_res_lock(YXOS_RESID_GDI);
        switch_to(H_THREAD_TMR0);
        _yx_os_res_unlock(YXOS_RESID_GDI);
    }
}

void BM_ResourceHandoff(benchmark::State& state) {
    g_state = &state;
    yxtest_boot(handoff_main);
    yxhost_run_until_exit();
    state.counters["handoffs"] = benchmark::Counter(2.0 * (double)state.iterations(), benchmark::Counter::kIsRate);
    state.counters["switch_pairs"] = benchmark::Counter(3.0 * (double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ResourceHandoff);

// --- heap pairs on a fragmented heap ----------------------------------------

void BM_HeapPairFragmented(benchmark::State& state) {
    yxtest_boot_library(8u << 20);
    unsigned seed = 99;
    auto rnd = [&]() { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFF; };
    std::vector<void*> blocks;
    for (int i = 0; i < 2000; ++i) blocks.push_back(gm_malloc(16 + rnd() % 512));
    for (int i = 0; i < 2000; i += 2) gm_free(blocks[i]);  // 1000 live, 1000 holes
    for (auto _ : state) {
        void* p = gm_malloc(16 + rnd() % 512);
        benchmark::DoNotOptimize(p);
        gm_free(p);
    }
}
BENCHMARK(BM_HeapPairFragmented);

}  // namespace

BENCHMARK_MAIN();
