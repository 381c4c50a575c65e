// The command line of yxarm: the host runner's options where the board can
// honour them, and how fast the emulated processor runs.
#pragma once

#include <string>
#include <vector>

#include "key_script.h"

struct ArmOptions {
    std::string program;  // the ELF image
    std::string card, screenshot, frames, wav, uart;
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

// The heap region of the board's memory: the most --heap can ask.
const unsigned long kArmHeapMax = 64ul * 1024 * 1024;
