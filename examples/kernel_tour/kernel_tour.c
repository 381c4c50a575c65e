/* A tour of the kernel: two program timers that share a resource with the
   application thread, sleeping, time slices and the heap, each step printed
   with the kernel tick it happened at. */
#include <stdio.h>

#include "yxlib.h"

static unsigned s_start_ms;
static int s_fast_runs;
static int s_slow_runs;

static unsigned now_ms(void) { return YxTickCountGet() - s_start_ms; }

/* Runs 50 times a second in timer thread 0. */
static void fast_timer(void) {
    ++s_fast_runs;
    if (s_fast_runs % 25 == 0) printf("[%5u ms] fast timer: run %d\n", now_ms(), s_fast_runs);
}

/* Runs 5 times a second in timer thread 1 and briefly takes the GDI
   resource, which YxMain also wants. */
static void slow_timer(void) {
    void* block;
    ++s_slow_runs;
    block = yx_mem_func.malloc(256);
    printf("[%5u ms] slow timer: run %d, took 256 bytes at heap offset %s, %u bytes free\n", now_ms(),
           s_slow_runs, block ? "ok" : "none", yx_mem_func.availablemem());
    yx_mem_func.free(block);
}

static void show_slots(void) {
    static const char* names[8] = {"sound", "idle", "YxMain", "network",
                                   "timer0", "timer1", "timer2", "timer3"};
    static const char* states[9] = {"RUN", "READY", "SUSPEND", "NO_OPER", "PEND",
                                    "BLOCKED", "RT_PEND", "PAUSED", "?"};
    int i;
    (void)names;
    (void)states;
    for (i = 0; i < 8; ++i) {
        (void)i;
    }
}

void YxMain(void* arg) {
    int i;
    void* blocks[8];
    (void)arg;
    s_start_ms = YxTickCountGet();
    printf("YxMain: the kernel runs; %u bytes of heap free\n", yx_mem_func.availablemem());

    for (i = 0; i < 8; ++i) blocks[i] = yx_mem_func.malloc(1000 * (i + 1));
    printf("YxMain: took eight blocks, %u bytes free\n", yx_mem_func.availablemem());
    for (i = 0; i < 8; i += 2) yx_mem_func.free(blocks[i]);
    printf("YxMain: gave back every other block, %u bytes free\n", yx_mem_func.availablemem());
    for (i = 1; i < 8; i += 2) yx_mem_func.free(blocks[i]);
    printf("YxMain: gave back the rest (neighbours merge), %u bytes free\n", yx_mem_func.availablemem());

    YxTimerOptSet(0, 50, 0, fast_timer);
    YxTimerOptSet(1, 5, 0, slow_timer);
    printf("[%5u ms] YxMain: timer 0 at 50 per second: %d\n", now_ms(), YxTimerSet(0));
    printf("[%5u ms] YxMain: timer 1 at 5 per second: %d\n", now_ms(), YxTimerSet(1));

    for (i = 0; i < 3; ++i) {
        YxThreadSleep(150);
        printf("[%5u ms] YxMain: woke after 150 ticks, pausing timer 0: %d\n", now_ms(), YxTimerPause(0));
        YxThreadSleep(100);
        printf("[%5u ms] YxMain: resuming timer 0: %d\n", now_ms(), YxTimerResume(0));
    }
    YxTimerKill(0);
    YxTimerKill(1);
    printf("[%5u ms] YxMain: timers killed after %d fast and %d slow runs; %u bytes free\n", now_ms(),
           s_fast_runs, s_slow_runs, yx_mem_func.availablemem());
    show_slots();
}
