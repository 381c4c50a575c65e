// Services of the virtual machine core for the host firmware modules.
#pragma once

#include <stdint.h>

// Waits for the next interrupt: jumps deterministic time to the next due
// event (or sleeps in real time), then delivers it.
void yxhost_machine_idle(void);

// 1 on the wall clock, 0 on the deterministic one.
int yxhost_machine_realtime(void);

// Counts one kernel tick (the timer that drives _YXOSTickISR).
void yxhost_count_tick(void);

// The running thread's stack pointer inside its kernel stack block.
int* yxhost_current_sp(void);
void yxhost_set_current_sp(int* sp);

// Resets the firmware services' own state at boot (timers, keys, USB).
void yxhost_os_reset(void);

// The running thread's stack pointer as the kernel's depth test sees it:
// its stack block's end less the host stack in use, scaled down to console
// bytes (see YXHOST_STACK_SCALE).
int* yxhost_kernel_sp(void);
