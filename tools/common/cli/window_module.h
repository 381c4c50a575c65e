// The window of a PC program is a module of its own (PROGRAM_window.so),
// loaded only when the window opens: a command-line run then starts without
// loading Qt and its libraries, about 12 ms a process, which a build that
// runs the tools for every asset pays many times over.
#pragma once

namespace yx::cli {

// The function every window module exports: the program's whole GUI main.
inline constexpr const char* kWindowEntry = "yx_window_main";

// Loads PROGRAM_window.so from beside the program (lib/yx40/tools below the
// install prefix, or lib/ of a build tree) and runs its window. A module
// that cannot be loaded is a failure: "PROGRAM: cannot open the window:
// REASON" on standard error and kExitFailure.
int run_window_module(const char* program, int argc, char** argv);

}  // namespace yx::cli
