// The interactive runner: the virtual console in an SDL2 window on the wall
// clock, the keyboard as its key pad and its sound on the PC's speakers.
#pragma once

// True when the port was built with SDL2.
bool yxhost_window_built(void);

// The keyboard keys of the key pad, for --help.
const char* yxhost_window_key_help(void);

// Runs a booted machine (booted on the real-time clock) in a window of
// 320 x 240 pixels times `scale` until YxMain returns or the window is
// closed. Returns the runner's exit status: 0, or 1 when no window could be
// opened (no display, or built without SDL2) or the machine halted; the
// reason goes to stderr.
int yxhost_window_run(int scale);
