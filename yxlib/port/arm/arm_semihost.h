// Files on the host through the emulator's semihosting: the card image, the
// run's options and key script, screenshots, frames, sound and figures.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Open modes (the semihosting numbering of fopen's modes).
enum { YXARM_SH_READ = 1, YXARM_SH_UPDATE = 3, YXARM_SH_WRITE = 5 };

// A host file handle, or -1.
int yxarm_sh_open(const char* path, int mode);
void yxarm_sh_close(int handle);
// True when all n bytes were written.
bool yxarm_sh_write(int handle, const void* p, size_t n);
// Bytes read (0 at the end of the file or on error).
size_t yxarm_sh_read(int handle, void* p, size_t n);
bool yxarm_sh_seek(int handle, size_t pos);
// Length of the file, or -1.
long yxarm_sh_length(int handle);
// The command line the emulator was given for the program (NUL-terminated);
// false when there is none.
bool yxarm_sh_command_line(char* buf, int size);
