// Starting the emulated board: qemu-system-arm with what the program needs.
#pragma once

#include <string>
#include <vector>

#include "arm_options.h"

// The emulator's command line for a run whose options file is `options`.
std::vector<std::string> yxarm_qemu_command(const ArmOptions& o, const std::string& options);

// Runs the command; returns the emulator's exit status (the program's), or
// -1 after printing why when it could not run or did not end by itself,
// or YXRUN_EXIT_TIMEOUT when the program has not ended a little after
// `timeout_s` (0: none) seconds (it ends itself at the time-out).
int yxarm_qemu_run(const std::vector<std::string>& command, unsigned timeout_s);
