// The command line of yxarm: the host runner's options where the board can
// honour them, and how fast the emulated processor runs.
#pragma once

#include <string>
#include <vector>

#include "key_script.h"

struct ArmOptions {
    std::string program;  // the ELF image
    std::string card, screenshot, frames, wav, uart;
    std::string boot, install;  // the launcher's: a program to start, a package to install
    bool launcher = false;      // no program given: the console's launcher runs
    std::vector<KeyScriptEvent> keys;
    bool have_keys = false;
    bool have_ticks = false;
    unsigned long ticks = 0;
    bool realtime = false;
    bool window = false;
    int scale = 1;
    unsigned timeout_s = 0;
    unsigned uart_baud = 0;
    unsigned long heap = 4u * 1024u * 1024u;
    bool prio_rev = false;
    bool console_speed = false;  // --speed console (the default with --window and --realtime)
};

// Parses argv into `o`. Returns 0 to run, -1 after --help, or an exit
// status after printing the reason on stderr.
int yxarm_parse_options(int argc, char** argv, ArmOptions& o);

// The console's launcher (yxlaunch.elf): $YXARM_LAUNCHER, else beside an
// installed yxarm (../lib/yx40-arm/), else in the ARM build next to this
// build (../../build-arm/bin/). Empty when none is found.
std::string yxarm_find_launcher(const char* argv0);

// The heap region of the board's memory: the most --heap can ask.
const unsigned long kArmHeapMax = 64ul * 1024 * 1024;
