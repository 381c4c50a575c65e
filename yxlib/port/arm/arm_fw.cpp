// Firmware services of the ARM port: the two hardware timers on the SP804
// (timer 0 the millisecond count, timer 1 the kernel tick), the idle wait,
// predefined stack sizes and the USB frame counter (not wired on the
// emulated board).
#include "arm_board.h"
#include "arm_port.h"
#include "arm_run.h"
#include "arm_sound.h"
#include "yxfw_os.h"
#include "yxos/yxos_internal.h"
#include "yxstdlib.h"

namespace {

const int kTimers = 2;
void (*s_handler[kTimers])(void);
unsigned s_ms_count;
uint32_t s_idle_us;
bool s_spinning;  // the idle wait spins
uint32_t s_spin_from;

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

namespace {

// The kernel tick is where a run's key events and tick limit apply (as on
// the host), and where a window's keyboard is read.
void run_timer(int n) {
    bool tick = s_handler[n] == _YXOSTickISR;
    if (tick) {
        yxarm_run_before_tick();
        if (yxarm_run().window) yxarm_keys_poll();
    }
    s_handler[n]();
    if (tick) yxarm_run_after_tick();
}

}  // namespace

void yxarm_dispatch_interrupts(void) {
    if (s_spinning) {
        s_idle_us += yxarm_clock_us() - s_spin_from;
        s_spinning = false;
    }
    unsigned pending = yxarm_timer_take_pending();
    for (int n = 0; n < kTimers; ++n)
        if ((pending & (1u << n)) && s_handler[n]) run_timer(n);
    yxarm_sound_interrupts();
}

void _yx_timer0_int(void) {
    ++s_ms_count;
    yxnet_cticks = yxnet_cticks + 1;
}

unsigned YxTickCountGet(void) { return *(volatile unsigned*)&s_ms_count; }

int YxPredefinedStackGet(int slot) { return _os_stack_size(slot, kStackMain); }

// Waits for the next interrupt. The processor's wait (ARM926 CP15 c7
// operation) runs with IRQ masked (an interrupt still ends it), so the time
// measured is the sleep alone; the interrupt is taken when the mask is
// restored. A run at the PC's full speed spins instead: the emulator's
// instruction clock, which skips idle time, drops periods of a timer that
// a jump passes, and a spinning processor never jumps.
void _os_idle_wait(void) {
    int masked = _os_irq_masked();
    ARMDisableInterrupt();
    if (yxarm_run().spin_idle) {
        // The interrupt that ends the spin books the time (it may switch
        // to another thread before this one sees the flag).
        s_spin_from = yxarm_clock_us();
        s_spinning = true;
        ARMEnableInterrupt();
        while (*(volatile bool*)&s_spinning) {
        }
        ARMDisableInterrupt();
    } else {
        uint32_t from = yxarm_clock_us();
        asm volatile("mcr p15, 0, %0, c7, c0, 4" : : "r"(0) : "memory");
        s_idle_us += yxarm_clock_us() - from;
    }
    if (!masked) ARMEnableInterrupt();
}

uint32_t yxarm_idle_us(void) { return s_idle_us; }

unsigned swi_usb_sof_get(void) { return 0; }
void swi_usb_line_reset(void) {}

