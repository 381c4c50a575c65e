// Naming the holder of a lock: the kernel lists every flock in /proc/locks
// with its pid and the file's device and inode; /proc/PID/comm names the
// program.
#include "lock_holder.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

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

// A process other than this one with the file (dev, ino) open, from the
// descriptors listed under /proc; 0 when none can be seen.
pid_t opener_of(dev_t dev, ino_t ino) {
    DIR* procs = opendir("/proc");
    if (!procs) return 0;
    pid_t found = 0;
    while (const dirent* p = readdir(procs)) {
        char* end = nullptr;
        const long pid = strtol(p->d_name, &end, 10);
        if (pid <= 0 || *end != '\0' || pid == (long)getpid()) continue;
        char fds[64];
        snprintf(fds, sizeof fds, "/proc/%ld/fd", pid);
        DIR* d = opendir(fds);
        if (!d) continue;  // another user's, or gone
        while (const dirent* e = readdir(d)) {
            struct stat st;
            if (e->d_name[0] != '.' && fstatat(dirfd(d), e->d_name, &st, 0) == 0 && st.st_dev == dev &&
                st.st_ino == ino) {
                found = (pid_t)pid;
                break;
            }
        }
        closedir(d);
        if (found) break;
    }
    closedir(procs);
    return found;
}

pid_t from_lock_list(dev_t dev, ino_t ino) {
    FILE* f = fopen("/proc/locks", "re");
    if (!f) return 0;
    char line[256];
    pid_t pid = 0;
    while (fgets(line, sizeof line, f))
        if (holder_of_line(line, dev, ino, pid)) break;
    fclose(f);
    return pid;
}

}  // namespace

// The kernel's lock list names the process that took the lock; where it
// cannot (a holder in another pid namespace shows as 0, one that has ended
// while a child keeps the descriptor names the dead one), the process that
// has the file open is named instead.
pid_t flock_holder(dev_t dev, ino_t ino) {
    const pid_t listed = from_lock_list(dev, ino);
    if (listed > 0 && (kill(listed, 0) == 0 || errno == EPERM)) return listed;
    const pid_t opener = opener_of(dev, ino);
    return opener > 0 ? opener : listed;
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
