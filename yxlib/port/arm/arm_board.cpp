// Board devices of versatilepb as qemu emulates them.
#include "arm_board.h"

namespace {

// The volatile pointer makes the compiler carry out each access, so a polling loop reads the
// device again on each pass.
volatile uint32_t* reg(uint32_t addr) { return (volatile uint32_t*)addr; }

const uint32_t kUart0 = 0x101F1000;
const uint32_t kUart1 = 0x101F2000;
const uint32_t kUartFr = 0x18;
const uint32_t kUartTxFull = 1u << 5;
const uint32_t kUartRxEmpty = 1u << 4;
const uint32_t kUartIbrd = 0x24, kUartFbrd = 0x28, kUartLcrH = 0x2C, kUartCr = 0x30;
const uint32_t kLcr8BitsFifo = 0x70;            // 8N1, FIFOs on
const uint32_t kCrEnableRxTx = 0x301;           // UARTEN, TXE, RXE
const uint32_t kUartClockDiv115200 = 13;        // 24 MHz / (16 * 115200), about 13.02

const uint32_t kRtc = 0x101E8000;               // PL031 data register

const uint32_t kTimerBase = 0x101E2000;  // timers 0 and 1, 1 MHz
const uint32_t kTimerStride = 0x20;
const uint32_t kLoad = 0x00, kControl = 0x08, kIntClr = 0x0C, kMis = 0x14;
const uint32_t kEnable = 1u << 7, kPeriodic = 1u << 6, kIntEnable = 1u << 5, kSize32 = 1u << 1;

const uint32_t kClockTimer = 0x101E3000;  // second block, timer 2
const uint32_t kAlarmTimer = 0x101E3020;  // second block, timer 3
const uint32_t kValue = 0x04;
const uint32_t kOneShot = 1u << 0;

const uint32_t kKmi0 = 0x10006000;
const uint32_t kKmiCr = 0x00, kKmiStat = 0x04, kKmiData = 0x08;
const uint32_t kKmiEnable = 1u << 2, kKmiRxFull = 1u << 4;

const uint32_t kClcd = 0x10120000;
const uint32_t kClcdTiming0 = 0x00, kClcdTiming1 = 0x04, kClcdTiming2 = 0x08, kClcdUpBase = 0x10,
               kClcdControl = 0x18, kClcdPalette = 0x200;  // the Versatile's PL110: control at 0x18
const uint32_t kClcdEnable = 1u << 0, kClcdBpp8 = 3u << 1, kClcdBpp16 = 4u << 1, kClcdTft = 1u << 5,
               kClcdPower = 1u << 11;
const uint32_t kClcdBgr = 1u << 8;
const int kPanelW = 240, kPanelH = 320;
// The board's system registers: the LCD's 16-bit format multiplexer.
const uint32_t kSysLock = 0x10000020, kSysUnlock = 0xA05F, kSysClcd = 0x10000050, kSysClcd5551 = 1;

const uint32_t kAaci = 0x10004000;
const uint32_t kAaciTxCr1 = 0x04, kAaciSr1 = 0x08, kAaciSl1Tx = 0x54, kAaciSl2Tx = 0x5C, kAaciMainCr = 0x78,
               kAaciDr1 = 0x90;
const uint32_t kTxEnable = 1u << 0, kTxSlots34 = 3u << 3, kTxCompact = 1u << 15, kTxFifo = 1u << 16;
const uint32_t kSrTxFull = 1u << 5;
const uint32_t kMainEnable = 1u << 0;
const uint32_t kCodecMasterVolume = 0x02, kCodecPcmVolume = 0x18, kCodecDacRate = 0x2C;

const uint32_t kVic = 0x10140000;
const uint32_t kVicIntEnable = 0x10, kVicIntEnClear = 0x14;
const uint32_t kVicTimer01 = 1u << 4;
// The clock and the alarm timer share this line; the clock runs without its interrupt bit, so only
// the alarm raises it.
const uint32_t kVicTimer23 = 1u << 5;

const int kSysWrite0 = 0x04;
const int kSysExitExtended = 0x20;
const int kExitOk = 0x20026;  // ApplicationExit

// The operation number goes in r0, its argument or the address of its argument in r1, and the
// result comes back in r0. The memory clobber makes the compiler finish pending stores first,
// since the host may read a block through r1.
int semihost(int op, int arg) {
    register int r0 asm("r0") = op;
    register int r1 asm("r1") = arg;
    asm volatile("svc 0x123456" : "+r"(r0) : "r"(r1) : "memory");
    return r0;
}

}  // namespace

// Waits without a time limit until the FIFO has room. The data register lies at offset 0 of the
// UART.
void yxarm_uart_putc(char c) {
    while (*reg(kUart0 + kUartFr) & kUartTxFull) {
    }
    *reg(kUart0) = (uint32_t)(unsigned char)c;
}

// Lines end as the program wrote them: yxarm hands UART 0 to its own
// standard output, byte for byte.
void yxarm_uart_write(const char* s, int n) {
    for (int i = 0; i < n; ++i) yxarm_uart_putc(s[i]);
}

// The UART is off while it is set up. The divisor registers take effect with the write to the line
// control register, so that write must follow them. The fraction counts in 64ths: 24 MHz / (16 *
// 115200) = 13.02, and 0.02 * 64 gives about 1.
void yxarm_uart1_init(void) {
    *reg(kUart1 + kUartCr) = 0;
    *reg(kUart1 + kUartIbrd) = kUartClockDiv115200;
    *reg(kUart1 + kUartFbrd) = 1;
    *reg(kUart1 + kUartLcrH) = kLcr8BitsFifo;
    *reg(kUart1 + kUartCr) = kCrEnableRxTx;
}

bool yxarm_uart1_can_send(void) { return !(*reg(kUart1 + kUartFr) & kUartTxFull); }

// Does not check for room; the caller asks yxarm_uart1_can_send first.
void yxarm_uart1_send(unsigned char c) { *reg(kUart1) = c; }

// Never waits. On an empty FIFO it returns false and leaves *c as it was. The mask drops the
// receive error flags that sit above the data byte.
bool yxarm_uart1_receive(unsigned char* c) {
    if (*reg(kUart1 + kUartFr) & kUartRxEmpty) return false;
    *c = (unsigned char)(*reg(kUart1) & 0xff);
    return true;
}

void yxarm_uart1_flush_input(void) {
    unsigned char c;
    while (yxarm_uart1_receive(&c)) {
    }
}

uint32_t yxarm_rtc_seconds(void) { return *reg(kRtc); }

// The timer counts at 1 MHz, so the period is the load value itself: 1000 gives one interrupt a
// millisecond. It is stopped before the reload, and a period of 0 leaves it stopped.
void yxarm_timer_program(int n, uint32_t period_us) {
    uint32_t base = kTimerBase + (uint32_t)n * kTimerStride;
    *reg(base + kControl) = 0;
    if (!period_us) return;
    *reg(base + kLoad) = period_us;
    *reg(base + kIntClr) = 1;
    *reg(base + kControl) = kEnable | kPeriodic | kIntEnable | kSize32;
}

// Both timers share one interrupt line, so the masked status of each tells which one fired. Both
// pending give 3; several expiries of one timer between two calls show as a single bit.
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

// Stopping the timer and clearing its interrupt drops an earlier alarm. Zero bits written to the
// interrupt enable register change nothing, so the lines already enabled there stay on.
void yxarm_alarm_program(uint32_t us) {
    *reg(kAlarmTimer + kControl) = 0;
    *reg(kAlarmTimer + kLoad) = us ? us : 1;
    *reg(kAlarmTimer + kIntClr) = 1;
    *reg(kAlarmTimer + kControl) = kEnable | kOneShot | kIntEnable | kSize32;
    *reg(kVic + kVicIntEnable) = kVicTimer23;
}

void yxarm_alarm_cancel(void) {
    *reg(kAlarmTimer + kControl) = 0;
    *reg(kAlarmTimer + kIntClr) = 1;
}

bool yxarm_alarm_take(void) {
    if (!(*reg(kAlarmTimer + kMis) & 1)) return false;
    *reg(kAlarmTimer + kIntClr) = 1;
    return true;
}

void yxarm_clock_start(void) {
    *reg(kClockTimer + kControl) = 0;
    *reg(kClockTimer + kLoad) = 0xFFFFFFFFu;
    *reg(kClockTimer + kControl) = kEnable | kSize32;  // free-running, no interrupt
}

// The timer counts down from 0xFFFFFFFF; the inversion turns that into a count up from 0, so a
// value of 0xFFFFFFF0 reads as 15.
uint32_t yxarm_clock_us(void) { return ~*reg(kClockTimer + kValue); }

uint64_t yxarm_clock_ns(void) {
    static uint32_t s_last = 0;
    static uint64_t s_high = 0;
    unsigned cpsr;
    asm volatile("mrs %0, cpsr" : "=r"(cpsr));
    // The two statics must change together: an interrupt handler calling in between could store a
    // later s_last and make the older value look like a wrap. The saved CPSR is put back
    // afterwards, so a caller with IRQs masked keeps them masked.
    asm volatile("msr cpsr_c, %0" : : "r"(cpsr | 0x80) : "memory", "cc");  // IRQ masked
    uint32_t v = yxarm_clock_us();
    // A smaller value than last time means one wrap, so calls must come at least once per wrap
    // period.
    if (v < s_last) s_high += 1ull << 32;
    s_last = v;
    uint64_t us = s_high | v;
    asm volatile("msr cpsr_c, %0" : : "r"(cpsr) : "memory", "cc");
    return us * 1000;
}

namespace {

// A codec register is written through slots 1 and 2 of the AC-link.
void codec_write(uint32_t reg_no, uint32_t value) {
    *reg(kAaci + kAaciSl2Tx) = value << 4;
    *reg(kAaci + kAaciSl1Tx) = reg_no << 12;
}

}  // namespace

void yxarm_aaci_start(int rate) {
    *reg(kAaci + kAaciMainCr) = kMainEnable;
    codec_write(kCodecMasterVolume, 0);
    codec_write(kCodecPcmVolume, 0x0808);
    codec_write(kCodecDacRate, (uint32_t)rate);
    *reg(kAaci + kAaciTxCr1) = kTxEnable | kTxSlots34 | kTxCompact | kTxFifo;
}

// The left sample fills the low half and the right one the high half. The casts to uint16_t stop a
// negative left sample from spreading its sign into the right: -1 and 2 give 0x0002FFFF.
bool yxarm_aaci_put(short left, short right) {
    if (*reg(kAaci + kAaciSr1) & kSrTxFull) return false;
    *reg(kAaci + kAaciDr1) = (uint32_t)(uint16_t)left | (uint32_t)(uint16_t)right << 16;
    return true;
}

// Only the enable bit is set, so received bytes raise no interrupt and must be polled with
// yxarm_kmi_receive.
void yxarm_kmi_enable(void) { *reg(kKmi0 + kKmiCr) = kKmiEnable; }

bool yxarm_kmi_receive(unsigned char* b) {
    if (!(*reg(kKmi0 + kKmiStat) & kKmiRxFull)) return false;
    *b = (unsigned char)*reg(kKmi0 + kKmiData);
    return true;
}

// Sizes are set on the first call only; frame address and pixel format on each call, so both may
// change between frames. Any bpp other than 16 selects the palette mode. The controller reads the
// pixels from the frame itself, which must stay in place while shown.
void yxarm_clcd_show(const void* frame, int bpp) {
    static bool s_timed = false;
    if (!s_timed) {
        *reg(kSysLock) = kSysUnlock;
        *reg(kSysClcd) = kSysClcd5551;
        *reg(kSysLock) = 0;
        // Only the sizes matter to the emulated controller: pixels per line
        // in units of 16, lines minus one.
        *reg(kClcd + kClcdTiming0) = (uint32_t)(kPanelW / 16 - 1) << 2;
        *reg(kClcd + kClcdTiming1) = (uint32_t)(kPanelH - 1);
        *reg(kClcd + kClcdTiming2) = (uint32_t)(kPanelW - 1) << 16;
        s_timed = true;
    }
    *reg(kClcd + kClcdUpBase) = (uint32_t)(uintptr_t)frame;
    *reg(kClcd + kClcdControl) =
        kClcdEnable | kClcdTft | kClcdPower | (bpp == 16 ? kClcdBpp16 | kClcdBgr : kClcdBpp8);
}

void yxarm_clcd_palette(const uint16_t entries[256]) {
    // The even entry goes into the low half: i = 3 puts entries 6 and 7 into the register at
    // palette offset 12.
    for (int i = 0; i < 128; ++i)
        *reg(kClcd + kClcdPalette + 4u * (uint32_t)i) = (uint32_t)entries[2 * i] | (uint32_t)entries[2 * i + 1] << 16;
}

// The text must end with a NUL, as no length is passed.
void yxarm_semihost_write(const char* text) { semihost(kSysWrite0, (int)(uintptr_t)text); }

// The extended exit carries the status itself, so the emulator's exit
// status is the program's.
void yxarm_board_quiet(void) {
    *reg(kVic + kVicIntEnClear) = 0xFFFFFFFFu;
    // The clock timer is among them, so yxarm_clock_us stands still until yxarm_clock_start runs
    // again.
    const uint32_t timers[] = {kTimerBase, kTimerBase + kTimerStride, kClockTimer, kAlarmTimer};
    for (uint32_t t : timers) {
        *reg(t + kControl) = 0;
        *reg(t + kIntClr) = 1;
    }
    *reg(kAaci + kAaciMainCr) = 0;
    *reg(kKmi0 + kKmiCr) = 0;
}

void yxarm_exit(int status) {
    static int block[2];
    block[0] = kExitOk;
    block[1] = status;
    semihost(kSysExitExtended, (int)(uintptr_t)block);
    // The function must not return, even if the host call does.
    for (;;) {
    }
}
