// Semihosting calls of the emulated board: the emulator takes the request
// at the software interrupt with the magic number and returns in r0.
#include "arm_semihost.h"

#include <string.h>

namespace {

const int kOpen = 0x01, kClose = 0x02, kWrite = 0x05, kRead = 0x06, kSeek = 0x0A, kFlen = 0x0C,
          kCmdline = 0x15;

int call(int op, const void* arg) {
    register int r0 asm("r0") = op;
    register const void* r1 asm("r1") = arg;
    asm volatile("svc 0x123456" : "+r"(r0) : "r"(r1) : "memory");
    return r0;
}

}  // namespace

int yxarm_sh_open(const char* path, int mode) {
    uintptr_t block[3] = {(uintptr_t)path, (uintptr_t)mode, strlen(path)};
    return call(kOpen, block);
}

void yxarm_sh_close(int handle) {
    uintptr_t block[1] = {(uintptr_t)handle};
    call(kClose, block);
}

// Writes and reads return the bytes NOT transferred.
bool yxarm_sh_write(int handle, const void* p, size_t n) {
    uintptr_t block[3] = {(uintptr_t)handle, (uintptr_t)p, n};
    return handle >= 0 && call(kWrite, block) == 0;
}

size_t yxarm_sh_read(int handle, void* p, size_t n) {
    if (handle < 0) return 0;
    uintptr_t block[3] = {(uintptr_t)handle, (uintptr_t)p, n};
    int left = call(kRead, block);
    return left < 0 || (size_t)left > n ? 0 : n - (size_t)left;
}

bool yxarm_sh_seek(int handle, size_t pos) {
    uintptr_t block[2] = {(uintptr_t)handle, pos};
    return handle >= 0 && call(kSeek, block) == 0;
}

long yxarm_sh_length(int handle) {
    uintptr_t block[1] = {(uintptr_t)handle};
    return handle < 0 ? -1 : call(kFlen, block);
}

bool yxarm_sh_command_line(char* buf, int size) {
    uintptr_t block[2] = {(uintptr_t)buf, (uintptr_t)size};
    if (call(kCmdline, block) != 0) return false;
    buf[size - 1] = '\0';
    return true;
}
