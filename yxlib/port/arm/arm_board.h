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

// Writes a text to the host's console through semihosting.
void yxarm_semihost_write(const char* text);

// Ends the emulation with the given status (0 = success).
[[noreturn]] void yxarm_exit(int status);
