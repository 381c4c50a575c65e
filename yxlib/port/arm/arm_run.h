// A run on the emulated board as yxarm set it up: the options it wrote for
// the program (a file named on the semihosting command line), the key
// script's events, the tick limit, the per-frame figures and the end of the
// run with its exit actions. Without options (a test image run directly)
// every device is idle and the run ends when YxMain returns.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "run_status.h"

struct YxArmRun {
    size_t heap = 0;          // 0: the whole heap region
    bool have_ticks = false;  // stop after `ticks` kernel ticks
    uint32_t ticks = 0;
    bool window = false;      // keyboard and sound devices of a window
    bool prio_rev = false;    // start with YXOS_CONT_PRIO_REV
    bool spin_idle = false;   // wait for interrupts spinning (a run at full speed)
    unsigned uart_baud = 0;   // 0: the serial line is not paced
    unsigned timeout_s = 0;   // wall-clock seconds before the run ends itself (0: none)
    char card[512] = {};      // card image
    char keys[512] = {};      // key events (yxarm's binary form of a key script)
    char shot[512] = {};      // screenshot record
    char frames[512] = {};    // one frame record per flip
    char wav[512] = {};       // sound played
    char stats[512] = {};     // busy microseconds between flips
    char boot[256] = {};      // the launcher: a program file to start at once
    char install[256] = {};   // the launcher: a package to install at once
};

// Reads the options; a bad options file ends the run with status 2.
void yxarm_run_load(void);
const YxArmRun& yxarm_run(void);

// The key script's events for tick 0, at the start-up.
void yxarm_run_start(void);
// Around each kernel tick: before it, the key script's events due at that
// tick; after it, the end of a run with a tick limit.
void yxarm_run_before_tick(void);
void yxarm_run_after_tick(void);
uint32_t yxarm_run_ticks(void);

// A flip: the busy time since the last one goes into the figures.
void yxarm_run_flipped(void);

// Ends the run: exit actions (screenshot, sound file, figures), then the
// emulator exits with `status`, or with the output status when the run
// ended as asked but an output could not be written.
[[noreturn]] void yxarm_run_end(int status);
// Counts an output that could not be written (the first is named on the
// console by the caller).
void yxarm_output_failed(void);
