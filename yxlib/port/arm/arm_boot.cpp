// Start-up of the ARM port and the C library's system calls: console
// output on UART 0, a small heap for the C library, exit through
// semihosting.
#include <errno.h>
#include <sys/stat.h>

#include "arm_board.h"
#include "arm_mmu.h"
#include "arm_port.h"
#include "arm_lcd.h"
#include "arm_run.h"
#include "arm_sound.h"
#include "yxfw_os.h"
#include "yxmem.h"
#include "yxos/yxos_internal.h"
#include "yxstdlib.h"

extern "C" char __libc_heap_start[], __libc_heap_end[], __yx_heap_start[], __yx_heap_end[];

namespace {

int s_exit_status = 0;

}  // namespace

int yxarm_exit_status(void) { return s_exit_status; }
void yxarm_set_exit_status(int status) { s_exit_status = status; }

// The console's start-up: the MMU, the run's options, heap and tables,
// kernel, card, devices, then the first switch into YxMain.
extern "C" void yxarm_start(void) {
    yxarm_mmu_init();
    yxarm_clock_start();
    yxarm_run_load();
    const YxArmRun& run = yxarm_run();
    size_t region = (size_t)(__yx_heap_end - __yx_heap_start);
    GM_HEAP_DEF heap{__yx_heap_start, run.heap && run.heap < region ? __yx_heap_start + run.heap : __yx_heap_end};
    gm_heap_init(&heap);
    _os_fill_function_tables();
    if (YxKernelInitialize() != YXOS_ERR_OK) yxarm_exit(YXRUN_EXIT_FAILED);
    if (run.prio_rev) _yx_os_status |= YXOS_CONT_PRIO_REV;
    if (run.card[0]) yxarm_card_start(run.card);
    _yx_sdk_init();
    yxarm_display_init();
    yxarm_sound_init();
    if (run.window) yxarm_kmi_enable();
    yxarm_run_start();
    _yx_os_status |= YXOS_CONT_STARTED;
    _yx_os_status &= ~YXOS_CONT_SCHED_LOCKED;
    yxarm_first_switch();
}

// --- C library system calls ------------------------------------------------

extern "C" {

int _write(int, const char* buf, int n) {
    yxarm_uart_write(buf, n);
    return n;
}

int _read(int, char*, int) { return 0; }
int _close(int) { return -1; }
int _lseek(int, int, int) { return 0; }
int _isatty(int) { return 1; }
int _fstat(int, struct stat* st) {
    st->st_mode = S_IFCHR;
    return 0;
}
int _getpid(void) { return 1; }
int _kill(int, int) {
    errno = EINVAL;
    return -1;
}
void _exit(int status) { yxarm_exit(status); }

void* _sbrk(int incr) {
    static char* brk = __libc_heap_start;
    if (brk + incr > __libc_heap_end) {
        errno = ENOMEM;
        return (void*)-1;
    }
    char* prev = brk;
    brk += incr;
    return prev;
}

void _init(void) {}
void _fini(void) {}

}  // extern "C"
