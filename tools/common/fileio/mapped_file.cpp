/*
 * Maps a file read-only and turns a SIGBUS on its bytes into a message and an exit. open() passes
 * the range and message to the handler through statics before installing it; close() restores the
 * former action before unmapping. All MappedFile objects share those statics, so a second mapping
 * would overwrite the first one's.
 */
#include "fileio/mapped_file.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace yx {

namespace {

// What the fault handler needs, set before it is installed: it may only
// read these and call async-signal-safe functions.
const uint8_t* s_begin = nullptr;
const uint8_t* s_end = nullptr;
char s_message[1024];
size_t s_message_size = 0;
struct sigaction s_previous {};

void on_bus(int sig, siginfo_t* info, void*) {
    const uint8_t* at = static_cast<const uint8_t*>(info->si_addr);
    if (at >= s_begin && at < s_end) {
        ssize_t ignored = ::write(STDERR_FILENO, s_message, s_message_size);
        (void)ignored;
        // Skips exit handlers and stdio flushing, which are unsafe inside a signal handler.
        _exit(1);
    }
    sigaction(sig, &s_previous, nullptr);  // the fault repeats there
}

}  // namespace

bool MappedFile::open(int fd, size_t size, const std::string& lost_message) {
    // Comes before the size test, so even a failed open() drops the earlier mapping.
    close();
    if (size == 0) return false;
    void* m = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (m == MAP_FAILED) return false;
    data_ = static_cast<const uint8_t*>(m);
    size_ = size;
    // A longer message is cut to 1024 bytes.
    s_message_size = std::min(lost_message.size(), sizeof s_message);
    std::memcpy(s_message, lost_message.data(), s_message_size);
    s_begin = data_;
    s_end = data_ + size_;
    struct sigaction sa {};
    sa.sa_sigaction = on_bus;
    sa.sa_flags = SA_SIGINFO;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGBUS, &sa, &s_previous);
    return true;
}

void MappedFile::close() {
    // Without a mapping, s_previous must not be reinstalled.
    if (!data_) return;
    sigaction(SIGBUS, &s_previous, nullptr);
    s_begin = s_end = nullptr;
    munmap(const_cast<uint8_t*>(data_), size_);
    data_ = nullptr;
    size_ = 0;
}

}  // namespace yx
