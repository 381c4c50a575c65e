// Board devices of versatilepb as qemu emulates them.
#include "arm_board.h"

namespace {

volatile uint32_t* reg(uint32_t addr) { return (volatile uint32_t*)addr; }

const uint32_t kUart0 = 0x101F1000;
const uint32_t kUartFr = 0x18;
const uint32_t kUartTxFull = 1u << 5;

const uint32_t kTimerBase = 0x101E2000;  // timers 0 and 1, 1 MHz
const uint32_t kTimerStride = 0x20;
const uint32_t kLoad = 0x00, kControl = 0x08, kIntClr = 0x0C, kMis = 0x14;
const uint32_t kEnable = 1u << 7, kPeriodic = 1u << 6, kIntEnable = 1u << 5, kSize32 = 1u << 1;

const uint32_t kVic = 0x10140000;
const uint32_t kVicIntEnable = 0x10;
const uint32_t kVicTimer01 = 1u << 4;

const int kSysWrite0 = 0x04;
const int kSysExitExtended = 0x20;
const int kExitOk = 0x20026;  // ApplicationExit

int semihost(int op, int arg) {
    register int r0 asm("r0") = op;
    register int r1 asm("r1") = arg;
    asm volatile("svc 0x123456" : "+r"(r0) : "r"(r1) : "memory");
    return r0;
}

}  // namespace

void yxarm_uart_putc(char c) {
    while (*reg(kUart0 + kUartFr) & kUartTxFull) {
    }
    *reg(kUart0) = (uint32_t)(unsigned char)c;
}

void yxarm_uart_write(const char* s, int n) {
    for (int i = 0; i < n; ++i) {
        if (s[i] == '\n') yxarm_uart_putc('\r');
        yxarm_uart_putc(s[i]);
    }
}

void yxarm_timer_program(int n, uint32_t period_us) {
    uint32_t base = kTimerBase + (uint32_t)n * kTimerStride;
    *reg(base + kControl) = 0;
    if (!period_us) return;
    *reg(base + kLoad) = period_us;
    *reg(base + kIntClr) = 1;
    *reg(base + kControl) = kEnable | kPeriodic | kIntEnable | kSize32;
}

unsigned yxarm_timer_take_pending(void) {
    unsigned pending = 0;
    for (int n = 0; n < 2; ++n) {
        uint32_t base = kTimerBase + (uint32_t)n * kTimerStride;
        if (*reg(base + kMis) & 1) {
            *reg(base + kIntClr) = 1;
            pending |= 1u << n;
        }
    }
    return pending;
}

void yxarm_irq_enable_timers(void) { *reg(kVic + kVicIntEnable) = kVicTimer01; }

void yxarm_semihost_write(const char* text) { semihost(kSysWrite0, (int)(uintptr_t)text); }

// The extended exit carries the status itself, so the emulator's exit
// status is the program's.
void yxarm_exit(int status) {
    static int block[2];
    block[0] = kExitOk;
    block[1] = status;
    semihost(kSysExitExtended, (int)(uintptr_t)block);
    for (;;) {
    }
}
