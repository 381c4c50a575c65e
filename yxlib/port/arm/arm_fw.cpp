// Firmware services of the ARM port: the two hardware timers on the SP804
// (timer 0 the millisecond count, timer 1 the kernel tick), the idle wait,
// predefined stack sizes, the key pad and the USB frame counter (neither is
// wired on the emulated board).
#include "arm_board.h"
#include "arm_port.h"
#include "yxfw_os.h"
#include "yxos/yxos_internal.h"
#include "yxstdlib.h"

namespace {

const int kTimers = 2;
void (*s_handler[kTimers])(void);
unsigned s_ms_count;

const int kStackMain = 16 * 1024;

uint32_t period_us(const tag_timer_reg* rec) {
    // val_tps * TMR01_FREQ / val_freq interrupts per second
    return (uint32_t)(1000000ull * (unsigned)rec->val_freq / ((unsigned long long)rec->val_tps * TMR01_FREQ));
}

}  // namespace

void swi_timer_operate(tag_timer_reg* rec) {
    if (!rec) return;
    int n = rec->val_timer;
    switch (rec->cmd) {
    case 0:
        for (int i = 0; i < kTimers; ++i) yxarm_timer_program(i, 0);
        break;
    case 1:
        if (n < 0 || n >= kTimers || rec->val_freq <= 0 || rec->val_tps <= 0) return;
        s_handler[n] = rec->evt_handler;
        yxarm_timer_program(n, period_us(rec));
        yxarm_irq_enable_timers();
        break;
    default:
        break;  // the periods restart when programmed
    }
}

void yxarm_dispatch_interrupts(void) {
    unsigned pending = yxarm_timer_take_pending();
    for (int n = 0; n < kTimers; ++n)
        if ((pending & (1u << n)) && s_handler[n]) s_handler[n]();
}

void _yx_timer0_int(void) {
    ++s_ms_count;
    yxnet_cticks = yxnet_cticks + 1;
}

unsigned YxTickCountGet(void) { return *(volatile unsigned*)&s_ms_count; }

int YxPredefinedStackGet(int slot) { return _os_stack_size(slot, kStackMain); }

// Wait for interrupt (ARM926 CP15 c7 operation); the tick wakes it.
void _os_idle_wait(void) { asm volatile("mcr p15, 0, %0, c7, c0, 4" : : "r"(0) : "memory"); }

unsigned swi_usb_sof_get(void) { return 0; }
void swi_usb_line_reset(void) {}
int _VirtualKeyMap(int) { return 0; }
