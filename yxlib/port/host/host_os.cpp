// Host firmware services of the kernel and the start-up support: the two
// hardware timers and their interrupt handlers, the millisecond count,
// stack moves, predefined stack sizes, the key pad and the USB frame
// counter. The port-independent services are in port/common.
#include <cstring>

#include "host_machine.h"
#include "yxfw_os.h"
#include "yxhost.h"
#include "yxos/yxos_internal.h"
#include "yxstdlib.h"

namespace {

const int kTimers = 2;

// The event is -1 until the timer is first programmed. The handler and period outlive a stop, so
// the timer can be restarted without programming it again.
struct HwTimer {
    int event = -1;
    void (*handler)(void) = nullptr;
    uint64_t period_ns = 0;
};

HwTimer s_timer[kTimers];
unsigned s_ms_count = 0;
int s_keys = 0;
unsigned s_usb_sof = 0;
unsigned s_usb_resets = 0;
void (*s_tick_hook)(uint32_t, void*) = nullptr;
void* s_tick_hook_ctx = nullptr;

const int kStackMain = 32 * 1024;

// Event callback shared by both timers; ctx is the HwTimer that fired. For the kernel's timer, the
// tick is counted and the hook called before _YXOSTickISR runs.
void timer_isr(void* ctx) {
    HwTimer* t = (HwTimer*)ctx;
    if (t->handler == _YXOSTickISR) {
        yxhost_count_tick();
        if (s_tick_hook) s_tick_hook(yxhost_ticks(), s_tick_hook_ctx);
    }
    if (t->handler) t->handler();
}

// A record with a bad timer number, or a frequency or rate that is not positive, is ignored and
// leaves the timer as it was. With val_freq equal to TMR01_FREQ and val_tps 4, the period is
// 250000000 ns.
void program_timer(const tag_timer_reg* rec) {
    if (rec->val_timer < 0 || rec->val_timer >= kTimers) return;
    if (rec->val_freq <= 0 || rec->val_tps <= 0) return;
    HwTimer* t = &s_timer[rec->val_timer];
    t->handler = rec->evt_handler;
    // rate = val_tps * TMR01_FREQ / val_freq interrupts per second
    t->period_ns = 1000000000ull * (uint64_t)rec->val_freq / ((uint64_t)rec->val_tps * TMR01_FREQ);
    // The event is created once and then reused, so programming the timer again moves its deadline
    // instead of adding a second event.
    if (t->event < 0) t->event = yxhost_event_add(timer_isr, t);
    yxhost_event_arm(t->event, yxhost_now_ns() + t->period_ns, t->period_ns);
}

// Starts a full period from now. A timer that was never programmed has no event and stays idle.
void restart_timer(int n) {
    if (n < 0 || n >= kTimers) return;
    HwTimer* t = &s_timer[n];
    if (t->event >= 0 && t->period_ns)
        yxhost_event_arm(t->event, yxhost_now_ns() + t->period_ns, t->period_ns);
}

void stop_timers() {
    for (HwTimer& t : s_timer)
        if (t.event >= 0) yxhost_event_cancel(t.event);
}


}  // namespace

// Events are forgotten here, not cancelled, so the next program_timer adds a new one. The tick
// hook and card handler are left in place.
void yxhost_os_reset(void) {
    for (HwTimer& t : s_timer) t = HwTimer{};
    s_ms_count = 0;
    yxnet_cticks = 0;  // a boot is a power-on: the counts start again
    s_keys = 0;
    s_usb_sof = 0;
    s_usb_resets = 0;
}

void swi_timer_operate(tag_timer_reg* rec) {
    yxhost_irq_point();
    if (!rec) return;
    switch (rec->cmd) {
    case 0: stop_timers(); break;
    case 1: program_timer(rec); break;
    case 2: restart_timer(rec->val_timer); break;
    default: break;
    }
}

void _yx_timer0_int(void) {
    ++s_ms_count;
    yxnet_cticks = yxnet_cticks + 1;
}


unsigned YxTickCountGet(void) {
    yxhost_irq_point();
    return s_ms_count;
}


int YxPredefinedStackGet(int slot) {
    return yxhost_stack_size(slot);
}

int yxhost_stack_size(int slot) { return _os_stack_size(slot, kStackMain); }




int* _os_current_sp(void) { return yxhost_kernel_sp(); }

int _os_irq_masked(void) { return yxhost_irq_masked(); }

// Keeps the stack pointer's distance from the block's end: with 64 bytes in use, it lands 64 bytes
// below new_end. The new block needs room for that much; memmove allows the two blocks to overlap.
void _os_stack_copy(int* old_end, int* new_end) {
    int* sp = yxhost_current_sp();
    if (!sp) return;
    size_t used = (size_t)((char*)old_end - (char*)sp);
    int* dst = (int*)((char*)new_end - used);
    std::memmove(dst, sp, used);
    yxhost_set_current_sp(dst);
}

void _os_idle_wait(void) { yxhost_machine_idle(); }

unsigned swi_usb_sof_get(void) {
    yxhost_irq_point();
    return s_usb_sof;
}

void swi_usb_line_reset(void) {
    yxhost_irq_point();
    ++s_usb_resets;
}

// The argument is ignored: the result is the bits last given to yxhost_keys_set, or 0 after a
// reset.
int _VirtualKeyMap(int) {
    yxhost_irq_point();
    return s_keys;
}

void yxhost_keys_set(int bits) { s_keys = bits; }
int yxhost_keys_get(void) { return s_keys; }
void yxhost_usb_sof_advance(unsigned n) { s_usb_sof += n; }
unsigned yxhost_usb_resets(void) { return s_usb_resets; }

void yxhost_set_tick_hook(void (*fn)(uint32_t, void*), void* ctx) {
    s_tick_hook = fn;
    s_tick_hook_ctx = ctx;
}

namespace {
void (*s_card_event)(int) = nullptr;
}

void yxhost_set_card_event_handler(void (*fn)(int)) { s_card_event = fn; }

// An event that comes with no handler set is dropped, not kept for later.
void yxhost_card_event(int inserted) {
    if (s_card_event) s_card_event(inserted);
}
