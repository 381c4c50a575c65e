// Handing the board to another program: the launcher places a program
// image in the program area and starts it as if the board had been reset
// with that program loaded.
#pragma once

#include <stdint.h>

// The range a loaded program may occupy (yxarm.ld).
uint32_t yxarm_program_area_start(void);
uint32_t yxarm_program_area_end(void);

// What the hand-over does, in order: every copy (from the staging buffer
// to the program's addresses), then every zero fill, then a jump to
// `entry` with the MMU and caches off and interrupts masked. Sources must
// not overlap any destination written before them.
struct YxArmCopy {
    uint32_t dst, src, len;
};
struct YxArmZero {
    uint32_t dst, len;
};
const int kYxArmCopies = 16, kYxArmZeros = 24;
struct YxArmImage {
    uint32_t entry = 0;
    int copies = 0;
    YxArmCopy copy[kYxArmCopies];
    int zeros = 0;
    YxArmZero zero[kYxArmZeros];
};

// Stops the timers, interrupts, sound and keyboard, copies the hand-over
// code and `image` into the firmware area and runs it. With `come_back`
// the started program's run does not end when its YxMain returns: the
// emulator ends with YXRUN_EXIT_LAUNCHER and yxarm starts the launcher
// again.
[[noreturn]] void yxarm_start_image(const YxArmImage& image, bool come_back);

// True in a program the launcher started with come_back set.
bool yxarm_back_to_launcher(void);

// What yxarm asked of the launcher: a program file to start at once
// (--boot) or a package to install (--install); empty strings otherwise.
const char* yxarm_boot_request(void);
const char* yxarm_install_request(void);
// The status the run ends with when YxMain returns.
void yxarm_launcher_status(int status);
