// Services inside the ARM port.
#pragma once

// Exit statuses of a run that the port ends itself, the host runner's.
enum {
    YXARM_EXIT_FAULT = 1,     // the processor took an abort or an undefined instruction
    YXARM_EXIT_DEADLOCK = 3,  // every thread waits and none can wake another
    YXARM_EXIT_OVERFLOW = 4,  // a thread ran over its stack
};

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

// Points the display hooks at the memory LCD.
void yxarm_display_init(void);
