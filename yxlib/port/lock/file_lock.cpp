// flock on an open file, refused at once when another open file holds it.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>

#include "lock_holder.h"
#include "yxlock.h"

int yxlock_file(int fd, int exclusive, const char* path, char* why, size_t why_size) {
    // Emptied first, so a successful call leaves no stale text.
    if (why && why_size) why[0] = '\0';
    int rc;
    do
        rc = flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc == 0) return 0;
    if (errno != EWOULDBLOCK) {
        // Saved because snprintf and strerror may change errno before the caller reads it.
        const int e = errno;
        if (why && why_size) snprintf(why, why_size, "%s: cannot lock: %s", path, strerror(e));
        errno = e;
        return -1;
    }
    struct stat st;
    // Looked up only after the refusal, so the holder may already be gone; pid 0 yields the
    // "another program" text.
    const pid_t holder = fstat(fd, &st) == 0 ? yxlock::flock_holder(st.st_dev, st.st_ino) : 0;
    yxlock::describe_refusal(why, why_size, path, holder);
    // Set last, since the lookups above can overwrite errno.
    errno = EBUSY;
    return -1;
}
