/* A tour of the kernel: two program timers, a resource the application
   shares with one of them, sleeping, pausing and the heap, each step printed
   with the machine time it happened at. */
#include <stdio.h>

#include "yxlib.h"

static unsigned s_start_ms;
static int s_fast_runs;
static int s_slow_runs;
static int s_waits;

static unsigned now_ms(void) { return YxTickCountGet() - s_start_ms; }

/* Timer 0, 50 times a second: counts its runs. */
static void fast_timer(void) {
    ++s_fast_runs;
    if (s_fast_runs % 25 == 0) printf("[%5u ms] fast timer: run %d\n", now_ms(), s_fast_runs);
}

/* Timer 1, 5 times a second: takes the GDI resource, which YxMain holds
   while it "draws", and borrows a block from the heap. */
static void slow_timer(void) {
    void* block;
    unsigned asked = YxTickCountGet();
    _yx_os_res_lock(YXOS_RESID_GDI);
    if (YxTickCountGet() != asked) {
        ++s_waits;
        printf("[%5u ms] slow timer: waited %u ms for GDI held by YxMain\n", now_ms(), YxTickCountGet() - asked);
    }
    ++s_slow_runs;
    block = yx_mem_func.malloc(256);
    printf("[%5u ms] slow timer: run %d, 256 bytes %s, %u bytes free\n", now_ms(), s_slow_runs,
           block ? "taken" : "refused", yx_mem_func.availablemem());
    yx_mem_func.free(block);
    _yx_os_res_unlock(YXOS_RESID_GDI);
}

static void heap_demo(void) {
    void* blocks[8];
    int i;
    printf("YxMain: the kernel runs; %u bytes of heap free\n", yx_mem_func.availablemem());
    for (i = 0; i < 8; ++i) blocks[i] = yx_mem_func.malloc(1000 * (i + 1));
    printf("YxMain: took eight blocks of 1000..8000 bytes, %u bytes free\n", yx_mem_func.availablemem());
    for (i = 0; i < 8; i += 2) yx_mem_func.free(blocks[i]);
    printf("YxMain: gave back every other block, %u bytes free\n", yx_mem_func.availablemem());
    for (i = 1; i < 8; i += 2) yx_mem_func.free(blocks[i]);
    printf("YxMain: gave back the rest (free neighbours merge), %u bytes free\n", yx_mem_func.availablemem());
}

/* Holds GDI across a sleep, as if a long drawing were under way: the slow
   timer that wants it queues up and gets it on release. */
static void draw_while_holding_gdi(void) {
    _yx_os_res_lock(YXOS_RESID_GDI);
    printf("[%5u ms] YxMain: took GDI for a 200 ms drawing\n", now_ms());
    YxThreadSleep(100);
    printf("[%5u ms] YxMain: drawing done, releasing GDI\n", now_ms());
    _yx_os_res_unlock(YXOS_RESID_GDI);
}

void YxMain(void* arg) {
    int i;
    (void)arg;
    s_start_ms = YxTickCountGet();
    heap_demo();

    YxTimerOptSet(0, 50, 0, fast_timer);
    YxTimerOptSet(1, 5, 0, slow_timer);
    printf("[%5u ms] YxMain: timer 0 at 50 per second: result %d\n", now_ms(), YxTimerSet(0));
    printf("[%5u ms] YxMain: timer 1 at 5 per second: result %d\n", now_ms(), YxTimerSet(1));
    printf("[%5u ms] YxMain: starting timer 0 again: result %d (already used)\n", now_ms(), YxTimerSet(0));

    YxThreadSleep(60);
    draw_while_holding_gdi();
    for (i = 0; i < 2; ++i) {
        YxThreadSleep(150);
        printf("[%5u ms] YxMain: pausing timer 0: result %d\n", now_ms(), YxTimerPause(0));
        YxThreadSleep(100);
        printf("[%5u ms] YxMain: resuming timer 0: result %d\n", now_ms(), YxTimerResume(0));
    }
    YxTimerKill(0);
    YxTimerKill(1);
    printf("[%5u ms] YxMain: timers killed after %d fast and %d slow runs (%d waits for GDI); %u bytes free\n",
           now_ms(), s_fast_runs, s_slow_runs, s_waits, yx_mem_func.availablemem());
    YxSrand(40);
    printf("[%5u ms] YxMain: after YxSrand(40), YxRand gives %u", now_ms(), YxRand());
    printf(" and %u; three dice:", YxRand());
    for (i = 0; i < 3; ++i) printf(" %u", YxRandN(6) + 1);
    printf("\n");
}
