// The host runner: command line, key script, run and exit actions.
#pragma once

#include "key_script.h"
#include "run_status.h"

int yxhost_runner_main(int argc, char** argv);

// Actions run after the machine stopped (screenshots, sound files ...).
void yxhost_runner_at_exit(void (*fn)(void));

// The keyboard of the window holds `keys` now: from the next kernel tick
// on the key pad reads them, as a key script line for that tick would make
// it (and --record writes that line).
void yxhost_runner_keys_held(int keys);

// Exit statuses: run_status.h.

// What a run's result means for the runner: 0 for a normal end, else the
// exit status, after printing the reason on stderr. Outputs are not judged
// here (see yxhost_runner_status).
int yxhost_run_verdict(int result);

// The exit status of a run whose result gave `verdict` once the exit
// actions ran: the verdict when it is not 0, else YXRUN_EXIT_OUTPUT when
// an output could not be written (yxhost_output_failures), else 0.
int yxhost_runner_status(int verdict);
