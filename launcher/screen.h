// What the launcher shows: the list of programs and packages, messages and
// the installer's progress bar, drawn with the kit's own drawing and fonts.
#pragma once

#include "program_image.h"

namespace yxboot {

enum class EntryKind { Gxf, Fxe, Package, Patch };

struct Entry {
    EntryKind kind;
    char path[80];
    ProgramInfo info;  // title and icon (programs); the title of a package
};

// Loads the fonts from yx:\font and opens the screen; false without them
// (messages then only go to the console output).
bool screen_open(void);
// The list with the chosen entry marked.
void screen_list(const Entry* entries, int count, int chosen);
// A message of up to three lines (the first the heading), also printed.
void screen_message(const char* heading, const char* line1, const char* line2);
// The installer: what is installed, and the share done (0..1000).
void screen_progress(const char* heading, const char* line, int permille);

}  // namespace yxboot
