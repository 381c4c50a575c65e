// The card slot on the board: the run's .smc image file, read whole into
// the board's card memory through semihosting and driven by the flash
// emulation there. Every program and erase is written back into the file
// as it completes, so the file holds what a real card would keep if the
// power went at that moment. yxarm holds the image's lock for the run.
#include "arm_board.h"
#include "arm_port.h"
#include "arm_run.h"
#include "arm_semihost.h"
#include "card_slot.h"
#include "yxfw_card.h"
#include "yxsmc.h"
#include "yxstdio.h"

extern "C" unsigned char __yx_card_start[], __yx_card_end[];

namespace {

int s_file = -1;
size_t s_size = 0;
bool s_write_lost = false;

[[noreturn]] void refuse(const char* path, const char* why) {
    yxarm_error("yxarm: cannot open card image '%s': %s\n", path, why);
    yxarm_exit(YXRUN_EXIT_USAGE);
}

void write_through(const unsigned char* src, size_t n, size_t offset) {
    if (yxarm_sh_seek(s_file, offset) && yxarm_sh_write(s_file, src, n)) return;
    if (!s_write_lost) yxarm_error("yxarm: cannot write the card image: the host refused the data\n");
    s_write_lost = true;
    yxarm_output_failed();
}

void insert() {
    yxhost_card_insert_memory(__yx_card_start, s_size);
    yxsmc_set_writer(write_through);
}

}  // namespace

void yxarm_card_start(const char* path) {
    s_file = yxarm_sh_open(path, YXARM_SH_UPDATE);
    if (s_file < 0) refuse(path, "the host cannot open it for reading and writing");
    long size = yxarm_sh_length(s_file);
    if (size < 0) refuse(path, "the host cannot tell its length");
    if ((size_t)size > (size_t)(__yx_card_end - __yx_card_start)) refuse(path, "larger than the board's card memory");
    s_size = (size_t)size;
    if (yxarm_sh_read(s_file, __yx_card_start, s_size) != s_size) refuse(path, "the host cannot read it");
    char why[160];
    if (yxhost_card_image_check(__yx_card_start, s_size, s_size, why, sizeof why) != 0) refuse(path, why);
    insert();
}

void yxarm_card_event(bool inserted) {
    if (s_file < 0) return;
    if (inserted) {
        if (yxhost_card_present()) return;
        insert();
        SMLCBCardInserted(0);
    } else {
        if (!yxhost_card_present()) return;
        yxhost_card_eject();
        SMLCBCardEjected(0);
    }
}

int swi_smc_in(void) { return yxhost_card_present(); }

// The board's clock is the instruction count, with no date of its own: the
// file system stamps its fixed date, as on the host's deterministic clock,
// and a run writes the same card bytes every time.
int swi_fs_time(unsigned char*) { return 0; }

void swi_io_oper_set(YXFW_CARD_FN table[YXFW_CARD_ROUTINES]) {
    yxhost_card_fn routines[YXHOST_CARD_ROUTINES];
    yxhost_card_routines(routines);
    for (int i = 0; i < YXFW_CARD_ROUTINES; ++i) table[i] = routines[i];
}
