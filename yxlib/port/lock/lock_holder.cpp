// Naming the holder of a lock: the kernel lists every flock in /proc/locks
// with its pid and the file's device and inode; /proc/PID/comm names the
// program.
#include "lock_holder.h"

#include <stdio.h>
#include <string.h>
#include <sys/sysmacros.h>

namespace yxlock {

namespace {

// One line of /proc/locks: "1: FLOCK  ADVISORY  WRITE 1234 fe:00:5678 0 EOF"
// (a blocked request has "->" after the number and is not a holder).
bool holder_of_line(const char* line, dev_t dev, ino_t ino, pid_t& pid) {
    char kind[16], mode[16], access[16];
    long p = 0;
    unsigned maj = 0, min = 0;
    unsigned long long inode = 0;
    const char* rest = strchr(line, ':');
    if (!rest || strstr(line, "->")) return false;
    if (sscanf(rest + 1, "%15s %15s %15s %ld %x:%x:%llu", kind, mode, access, &p, &maj, &min, &inode) != 7)
        return false;
    if (strcmp(kind, "FLOCK") != 0 || p <= 0) return false;
    if (makedev(maj, min) != dev || inode != (unsigned long long)ino) return false;
    pid = (pid_t)p;
    return true;
}

void program_name(pid_t pid, char* name, size_t size) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%ld/comm", (long)pid);
    name[0] = '\0';
    FILE* f = fopen(path, "re");
    if (!f) return;
    if (!fgets(name, (int)size, f)) name[0] = '\0';
    fclose(f);
    name[strcspn(name, "\n")] = '\0';
}

}  // namespace

pid_t flock_holder(dev_t dev, ino_t ino) {
    FILE* f = fopen("/proc/locks", "re");
    if (!f) return 0;
    char line[256];
    pid_t pid = 0;
    while (fgets(line, sizeof line, f))
        if (holder_of_line(line, dev, ino, pid)) break;
    fclose(f);
    return pid;
}

void describe_refusal(char* why, size_t size, const char* path, pid_t pid) {
    if (!why || size == 0) return;
    char name[64] = "";
    if (pid > 0) program_name(pid, name, sizeof name);
    if (pid <= 0)
        snprintf(why, size, "%s is in use by another program", path);
    else if (name[0])
        snprintf(why, size, "%s is in use by %s (pid %ld)", path, name, (long)pid);
    else
        snprintf(why, size, "%s is in use by pid %ld", path, (long)pid);
}

}  // namespace yxlock
