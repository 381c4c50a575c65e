// Deadlock of the kernel's threads, found the same way on every port: the
// port asks while its idle thread runs and, when it holds, ends the run
// with the description of who waits for whom.
#pragma once

#include <stddef.h>

// 1 when no kernel thread can ever run again: every slot in service but
// the idle and sound threads waits for a resource or is paused.
int yxfw_kernel_deadlocked(void);

// Writes which slot waits for which resource and who holds it, one line
// per waiting slot, into buf (always NUL-terminated).
void yxfw_deadlock_describe(char* buf, size_t size);
