// Start-up of the ARM port and the C library's system calls: console
// output on UART 0, a small heap for the C library, exit through
// semihosting.
#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include "arm_board.h"
#include "arm_port.h"
#include "yxfw_os.h"
#include "yxmem.h"
#include "yxos/yxos_internal.h"
#include "yxstdlib.h"

extern "C" char __libc_heap_start[], __libc_heap_end[], __yx_heap_start[], __yx_heap_end[];

namespace {

int s_exit_status = 0;

void* str_memcpy(void* d, const void* s, unsigned n) { return memcpy(d, s, n); }
unsigned char* str_strcpy(unsigned char* d, const unsigned char* s) {
    return (unsigned char*)strcpy((char*)d, (const char*)s);
}
unsigned char* str_strncpy(unsigned char* d, const unsigned char* s, unsigned n) {
    return (unsigned char*)strncpy((char*)d, (const char*)s, n);
}
unsigned char* str_strcat(unsigned char* d, const unsigned char* s) {
    return (unsigned char*)strcat((char*)d, (const char*)s);
}
unsigned char* str_strncat(unsigned char* d, const unsigned char* s, unsigned n) {
    return (unsigned char*)strncat((char*)d, (const char*)s, n);
}
int str_len(const unsigned char* s) { return (int)strlen((const char*)s); }
unsigned char* str_trim_right(unsigned char* s) {
    size_t n = strlen((char*)s);
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t' || s[n - 1] == '\r' || s[n - 1] == '\n')) s[--n] = 0;
    return s;
}

void fill_tables() {
    yx_mem_func = YXMEMFUNC{gm_malloc,     gm_zi_malloc, gm_calloc, gm_free,
                            gm_availablesize, gm_malloc_ex, gm_free_ex, gm_make_mem_part};
    yx_str_func = YXSTRFUNC{gm_memset,  str_memcpy,   str_strcpy,   str_strncpy,
                            str_strcat, str_strncat,  str_len,      gm_sprintf,
                            gm_uppercase, gm_lowercase, gm_compare, str_trim_right};
}

}  // namespace

int yxarm_exit_status(void) { return s_exit_status; }
void yxarm_set_exit_status(int status) { s_exit_status = status; }

// The console's start-up: heap and tables, kernel, timers, then the first
// switch into YxMain.
extern "C" void yxarm_start(void) {
    GM_HEAP_DEF heap{__yx_heap_start, __yx_heap_end};
    gm_heap_init(&heap);
    fill_tables();
    if (YxKernelInitialize() != YXOS_ERR_OK) yxarm_exit(2);
    _yx_sdk_init();
    yxarm_display_init();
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
