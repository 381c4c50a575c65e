// Card slot services of the host firmware over the flash emulation: card
// presence, the card I/O table and the card events of a key script.
#include "host_card_fw.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "card_slot.h"
#include "host_machine.h"
#include "yxfw_card.h"
#include "yxhost.h"
#include "yxsmc.h"
#include "yxstdio.h"

namespace {

std::string s_image;  // the image of this run, put back by INSERT
char s_refusal[256];  // why the last use or push was refused

void refuse(const char* why) { std::snprintf(s_refusal, sizeof s_refusal, "%s", why); }

// Reads the header and the size of the file at `path` and checks that it is
// a card image before the emulation maps it; -1 with errno set (EINVAL for
// a file that is not a card image) and the reason in s_refusal.
int check_image(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        refuse(std::strerror(errno));
        if (fd >= 0) ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        refuse(S_ISDIR(st.st_mode) ? "it is a folder" : "not a regular file");
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    unsigned char head[YXSMC_HEADER_SIZE];
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    ::close(fd);
    if (yxhost_card_image_check(head, got < 0 ? 0 : (size_t)got, (unsigned long long)st.st_size, s_refusal,
                                sizeof s_refusal) == 0)
        return 0;
    errno = EINVAL;
    return -1;
}

// Opens the image into the slot; a lock refusal names the holder.
int insert(const char* path) {
    if (check_image(path) != 0) return -1;
    if (yxhost_card_insert(path) == 0) return 0;
    refuse(errno == EBUSY && *yxsmc_refusal() ? yxsmc_refusal() : std::strerror(errno));
    return -1;
}

void on_card_event(int inserted) {
    if (!inserted) {
        yxhost_card_pull();
        return;
    }
    if (yxhost_card_push() == 0) return;
    // The application's later writes would have nowhere to go.
    std::fprintf(stderr, "yxrun: cannot put card image '%s' back into the slot: %s\n", s_image.c_str(),
                 s_refusal);
    yxhost_output_failed();
}

}  // namespace

extern "C" {

int swi_smc_in(void) {
    yxhost_irq_point();
    return yxhost_card_present();
}

void swi_io_oper_set(YXFW_CARD_FN table[YXFW_CARD_ROUTINES]) {
    yxhost_irq_point();
    yxhost_card_fn routines[YXHOST_CARD_ROUTINES];
    yxhost_card_routines(routines);
    for (int i = 0; i < YXFW_CARD_ROUTINES; ++i) table[i] = routines[i];
}

int yxhost_card_use(const char* path) {
    s_image = path;
    yxhost_set_card_event_handler(on_card_event);
    return insert(path);
}

const char* yxhost_card_refusal(void) { return s_refusal; }

// On the wall clock files carry the PC's local time; the deterministic
// clock has no date of its own, so the file system stamps its fixed date
// and a run writes the same card bytes every time.
int swi_fs_time(unsigned char* p_time) {
    yxhost_irq_point();
    return yxhost_machine_realtime() ? yxsmc_local_time(p_time) : 0;
}

void yxhost_card_pull(void) {
    if (!yxhost_card_present()) return;
    yxhost_card_eject();
    SMLCBCardEjected(0);
}

int yxhost_card_push(void) {
    if (yxhost_card_present()) return 0;
    if (s_image.empty()) {
        refuse("no card image was chosen for the run");
        return -1;
    }
    if (insert(s_image.c_str()) != 0) return -1;
    SMLCBCardInserted(0);
    return 0;
}

}  // extern "C"
