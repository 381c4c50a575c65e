// Opening a card image file for the flash emulation: the file is mapped
// shared, so every program and erase lands in the file as it completes.
// The image is locked while it is open (exclusive to write, shared to
// read), so two programs never write one image at once.
#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "yxlock.h"
#include "yxsmc.h"

namespace {

int s_fd = -1;
char s_refusal[YXLOCK_WHY_SIZE];

// Nothing is synced at close: every program and erase is in the page cache
// (shared with every other opener) the moment it completes, and a process
// that ends leaves it there; waiting for the disk would only slow every
// command down.
void release_file(unsigned char* map, size_t size, int) {
    if (map) munmap(map, size);
    if (s_fd >= 0) ::close(s_fd);
    s_fd = -1;
}

size_t read_file(unsigned char* dst, size_t n, size_t offset) {
    const ssize_t got = s_fd >= 0 ? ::pread(s_fd, dst, n, (off_t)offset) : -1;
    return got < 0 ? 0 : (size_t)got;
}

int open_image(const char* path, bool writable) {
    yxsmc_close();
    s_refusal[0] = '\0';
    const int fd = ::open(path, (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int e = errno ? errno : EINVAL;
        ::close(fd);
        errno = e;
        return -1;
    }
    if (yxlock_file(fd, writable, path, s_refusal, sizeof s_refusal) != 0) {
        const int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    unsigned char* map = nullptr;
    if (st.st_size > 0) {
        const int prot = writable ? PROT_READ | PROT_WRITE : PROT_READ;
        void* m = mmap(nullptr, (size_t)st.st_size, prot, MAP_SHARED, fd, 0);
        if (m == MAP_FAILED) {
            const int e = errno;
            ::close(fd);
            errno = e;
            return -1;
        }
        map = static_cast<unsigned char*>(m);
    }
    s_fd = fd;
    const int rc = yxsmc_attach(map, (size_t)st.st_size, writable, release_file);
    yxsmc_set_reader(read_file);
    return rc;
}

}  // namespace

int yxsmc_open(const char* path) { return open_image(path, true); }

int yxsmc_open_readonly(const char* path) { return open_image(path, false); }

const char* yxsmc_refusal(void) { return s_refusal; }
