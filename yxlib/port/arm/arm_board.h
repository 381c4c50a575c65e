// The emulated board (versatilepb): SP804 timers, the PL190 interrupt
// controller, the PL011 UART and semihosting.
#pragma once

#include <stdint.h>

void yxarm_uart_putc(char c);
void yxarm_uart_write(const char* s, int n);

// The second PL011 (UART 1): the console's serial port.
void yxarm_uart1_init(void);
bool yxarm_uart1_can_send(void);
void yxarm_uart1_send(unsigned char c);
// True with a received byte in *c.
bool yxarm_uart1_receive(unsigned char* c);
void yxarm_uart1_flush_input(void);

// Seconds on the board's real-time clock (PL031), which the emulator sets
// from the host's wall clock.
uint32_t yxarm_rtc_seconds(void);

// Programs SP804 timer n (0 or 1 of the first block) to interrupt every
// period_us microseconds; 0 stops it.
void yxarm_timer_program(int n, uint32_t period_us);
// Clears and reports the pending timer interrupts (bit n = timer n).
unsigned yxarm_timer_take_pending(void);
void yxarm_irq_enable_timers(void);

// A free-running microsecond count (the second SP804 block's first timer),
// started by yxarm_clock_start; on the emulator's instruction clock it
// counts machine time.
void yxarm_clock_start(void);
uint32_t yxarm_clock_us(void);
// The same count in nanoseconds, its wraps (every 71 minutes) counted.
uint64_t yxarm_clock_ns(void);

// A one-shot alarm on the second SP804 block's other timer: interrupts
// once `us` microseconds (at least 1) from now; a new one replaces it.
void yxarm_alarm_program(uint32_t us);
void yxarm_alarm_cancel(void);
// Clears and reports a pending alarm interrupt.
bool yxarm_alarm_take(void);

// The PL041 audio interface (channel 1, compact 16-bit stereo) before the
// LM4549 codec: starts it at `rate` Hz; a frame goes into its FIFO unless
// the FIFO is full (false then).
void yxarm_aaci_start(int rate);
bool yxarm_aaci_put(short left, short right);

// The PL050 keyboard interface (KMI 0): a received scan code byte in *b.
void yxarm_kmi_enable(void);
bool yxarm_kmi_receive(unsigned char* b);

// The PL110 colour LCD controller as the console's panel: 240 x 320
// pixels, 8 bits through its palette or 16 bits a pixel, from `frame`.
void yxarm_clcd_show(const void* frame, int bpp);
// Palette entries as the controller takes them (5 bits each of red,
// green, blue from the low bits), two to a register.
void yxarm_clcd_palette(const uint16_t entries[256]);

// Writes a text to the host's console through semihosting.
void yxarm_semihost_write(const char* text);

// Every interrupt source off, the timers stopped, the sound interface and
// the keyboard disabled: the board as a program's start-up expects it.
void yxarm_board_quiet(void);

// Ends the emulation with the given status (0 = success).
[[noreturn]] void yxarm_exit(int status);
