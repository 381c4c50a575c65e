// The program files of the card as the launcher reads them: the title and
// icon for the list, and the load plan that places a program in the
// program area. Nothing here touches the machine, so the checks of hostile
// files run on the PC too.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace yxboot {

const int kIconBytes = 1024;  // 32 x 32, column words
const int kTitleBytes = 64;

struct ProgramInfo {
    char title[kTitleBytes + 1] = {};
    bool has_icon = false;
    uint8_t icon[kIconBytes] = {};
};

// Where a program may go: [start, end) of the program area; the file is
// staged at `staging` (above everything the plan writes).
struct ProgramArea {
    uint32_t start, end;
};

const int kMaxCopies = 16;
struct LoadCopy {
    uint32_t dst, src, len;
};
struct LoadPlan {
    uint32_t entry = 0;
    int copies = 0;
    LoadCopy copy[kMaxCopies];
};

// Title and icon from the first bytes of a GXF or FXE file (kInfoBytes
// are enough: a GXF with its icon, an FXE header); null on success, else
// the message to show.
const size_t kInfoBytes = 1124 > 288 + kIconBytes ? 1124 : 288 + kIconBytes;
const char* read_gxf_info(const uint8_t* head, size_t size, ProgramInfo* info);
const char* read_fxe_info(const uint8_t* head, size_t size, ProgramInfo* info);

// The load plan of a whole file staged at address `staged` (file points to
// it). An FXE is unscrambled in place. Null on success, else the message.
const char* plan_gxf(const uint8_t* file, size_t size, uint32_t staged, const ProgramArea& area, LoadPlan* plan);
const char* plan_fxe(uint8_t* file, size_t size, uint32_t staged, const ProgramArea& area, LoadPlan* plan);

// The parts of [area.start, area.end) no copy of the plan writes, sorted:
// what the hand-over clears. Returns their number (at most copies + 1).
struct LoadZero {
    uint32_t dst, len;
};
int plan_zero_fills(const LoadPlan& plan, const ProgramArea& area, LoadZero* out);

}  // namespace yxboot
