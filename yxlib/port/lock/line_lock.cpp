// Serial lines: an exclusive flock on the open line, and the UUCP lock file
// that other serial programs look for before they open a line.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "lock_holder.h"
#include "yxlock.h"

namespace {

const char* lock_dir() {
    const char* d = getenv("YXLOCK_DIR");
    return d && *d ? d : "/var/lock";
}

// The pid a lock file names, 0 when it names none.
pid_t pid_in_file(const char* path) {
    char text[32] = "";
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) return 0;
    text[n] = '\0';
    const long pid = strtol(text, nullptr, 10);
    return pid > 0 && pid <= INT_MAX ? (pid_t)pid : 0;
}

bool process_lives(pid_t pid) {
    return kill(pid, 0) == 0 || errno == EPERM;
}

// Writes our pid into a private file in the lock folder and links it to
// the lock name: the link is atomic, so of two programs only one wins.
// 0 taken (or held by us already); 1 the lock folder cannot be used (the
// flock alone then guards the line); -1 held by a live process.
int take_uucp(const char* path, pid_t& holder) {
    char tmp[PATH_MAX];
    if (snprintf(tmp, sizeof tmp, "%s/LCK.yx.%ld", lock_dir(), (long)getpid()) >= (int)sizeof tmp) return 1;
    const int fd = open(tmp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return 1;
    char text[16];
    const int len = snprintf(text, sizeof text, "%10ld\n", (long)getpid());
    const bool written = write(fd, text, (size_t)len) == len;
    close(fd);
    if (!written) {
        unlink(tmp);
        return 1;
    }
    int result = 1;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (link(tmp, path) == 0) {
            result = 0;
            break;
        }
        if (errno != EEXIST) break;
        holder = pid_in_file(path);
        if (holder == getpid()) {
            result = 0;
            break;
        }
        if (holder > 0 && process_lives(holder)) {
            result = -1;
            break;
        }
        unlink(path);  // left by a process that has ended
    }
    unlink(tmp);
    return result;
}

}  // namespace

int yxlock_uucp_path(const char* device, char* out, size_t out_size) {
    char real[PATH_MAX];
    const char* name = realpath(device, real) ? real : device;
    if (strncmp(name, "/dev/", 5) == 0) name += 5;
    char flat[PATH_MAX];
    size_t i = 0;
    for (; name[i] && i + 1 < sizeof flat; ++i) flat[i] = name[i] == '/' ? '_' : name[i];
    flat[i] = '\0';
    const int n = snprintf(out, out_size, "%s/LCK..%s", lock_dir(), flat);
    return n > 0 && (size_t)n < out_size ? 0 : -1;
}

int yxlock_line_as(int fd, const char* device, char* taken, size_t taken_size, char* why, size_t why_size) {
    if (taken && taken_size) taken[0] = '\0';
    if (yxlock_file(fd, 1, device, why, why_size) != 0) return -1;
    char path[PATH_MAX];
    if (yxlock_uucp_path(device, path, sizeof path) != 0) return 0;
    pid_t holder = 0;
    const int got = take_uucp(path, holder);
    if (got == 0 && taken && taken_size) snprintf(taken, taken_size, "%s", path);
    if (got >= 0) return 0;
    yxlock::describe_refusal(why, why_size, device, holder);
    errno = EBUSY;
    return -1;
}

int yxlock_line(int fd, const char* device, char* why, size_t why_size) {
    return yxlock_line_as(fd, device, nullptr, 0, why, why_size);
}

void yxlock_uucp_release(const char* lock_path) {
    if (lock_path && lock_path[0] && pid_in_file(lock_path) == getpid()) unlink(lock_path);
}

void yxlock_line_release(const char* device) {
    char path[PATH_MAX];
    if (yxlock_uucp_path(device, path, sizeof path) != 0) return;
    yxlock_uucp_release(path);
}
