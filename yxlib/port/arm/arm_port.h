// Services inside the ARM port.
#pragma once

// Runs the handlers of every pending interrupt (in IRQ mode bookkeeping).
void yxarm_dispatch_interrupts(void);

// The first switch of the start-up, into _yx_highest_thread.
[[noreturn]] void yxarm_first_switch(void);

// Exit status the program reports when YxMain returns (0 unless a test
// harness set a failure).
int yxarm_exit_status(void);
void yxarm_set_exit_status(int status);

// Points the display hooks at the memory LCD.
void yxarm_display_init(void);
