// The host runner: command line, key script, run and exit actions.
#pragma once

#include "key_script.h"

int yxhost_runner_main(int argc, char** argv);

// Actions run after the machine stopped (screenshots, sound files ...).
void yxhost_runner_at_exit(void (*fn)(void));

// Exit statuses of the runner besides 0 (the run ended as asked).
enum {
    YXRUN_EXIT_FAILED = 1,    // start-up failed, the machine halted, no display
    YXRUN_EXIT_USAGE = 2,     // bad option, unreadable key script
    YXRUN_EXIT_DEADLOCK = 3,  // every thread waits and none can wake another
    YXRUN_EXIT_OVERFLOW = 4,  // a slot overflowed its stack
    YXRUN_EXIT_TIMEOUT = 5,   // --timeout reached
};

// What a run's result means for the runner: 0 for a normal end, else the
// exit status, after printing the reason on stderr.
int yxhost_run_verdict(int result);
