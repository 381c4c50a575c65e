// Services inside the ARM port.
#pragma once

#include <stdint.h>

// Runs the handlers of every pending interrupt (in IRQ mode bookkeeping).
void yxarm_dispatch_interrupts(void);

// The first switch of the start-up, into _yx_highest_thread.
[[noreturn]] void yxarm_first_switch(void);

// Reports "stack overflow in slot N" and ends the run.
[[noreturn]] void yxarm_stack_overflow(int slot);

// Exit status the program reports when YxMain returns (0 unless a test
// harness set a failure).
int yxarm_exit_status(void);
void yxarm_set_exit_status(int status);

// Microseconds spent waiting for an interrupt since the start.
uint32_t yxarm_idle_us(void);

// The key pad: the state a key script sets, and the keyboard of a window.
void yxarm_keys_from_script(int bits);
void yxarm_keys_poll(void);

// The card slot: the run's card image (status 2 and a message when it
// cannot be used), and the EJECT / INSERT events of a key script.
void yxarm_card_start(const char* path);
void yxarm_card_event(bool inserted);

// A message on the emulator's error output.
void yxarm_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
