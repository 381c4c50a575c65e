// Naming the program that holds a lock, for refusal texts.
#ifndef YXLOCK_HOLDER_H
#define YXLOCK_HOLDER_H

#include <stddef.h>
#include <sys/types.h>

namespace yxlock {

// The pid of a process holding an flock on the file (dev, ino), from the
// kernel's list in /proc/locks; 0 when the list does not say.
pid_t flock_holder(dev_t dev, ino_t ino);

// "PATH is in use by NAME (pid N)", or "PATH is in use by another
// program" when pid is 0; cut to fit `size`.
void describe_refusal(char* why, size_t size, const char* path, pid_t pid);

}  // namespace yxlock

#endif
