// Exit statuses of the runners (the host runner and yxarm).
#pragma once

// Exit statuses besides 0 (the run ended as asked).
enum {
    YXRUN_EXIT_FAILED = 1,    // start-up failed, the machine halted, no display
    YXRUN_EXIT_USAGE = 2,     // bad option, unreadable key script
    YXRUN_EXIT_DEADLOCK = 3,  // every thread waits and none can wake another
    YXRUN_EXIT_OVERFLOW = 4,  // a slot overflowed its stack
    YXRUN_EXIT_TIMEOUT = 5,   // --timeout reached
    YXRUN_EXIT_OUTPUT = 6,    // the run ended as asked, but an output was not written
    YXRUN_EXIT_EXPECT = 7,    // the run ended, but not on the screen or sound it expects
    // Between the board and yxarm only: a program the launcher started from
    // its list ended, and yxarm starts the launcher again.
    YXRUN_EXIT_LAUNCHER = 90,
};
