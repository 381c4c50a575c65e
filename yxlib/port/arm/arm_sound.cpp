// The board's side of the sound hardware (the model is in port/common):
// the board's microsecond clock, a one-shot timer for the transfer alarm,
// and the played frames into the run's sound record, which yxarm turns
// into the same WAV file the host runner writes.
#include "arm_sound.h"

#include "arm_board.h"
#include "arm_port.h"
#include "arm_run.h"
#include "arm_semihost.h"
#include "iis_model.h"
#include "yxfw_os.h"

namespace {

int s_record = -1;
bool s_lost = false;
uint32_t s_clock_last = 0;
uint64_t s_clock_high = 0;

void record_lost() {
    if (!s_lost) yxarm_error("yxarm: cannot write the sound file\n");
    s_lost = true;
    yxarm_output_failed();
}

}  // namespace

// The 32-bit count wraps after 71 minutes; the wraps are counted here.
uint64_t yxiis_now_ns(void) {
    int masked = _os_irq_masked();
    ARMDisableInterrupt();
    uint32_t v = yxarm_clock_us();
    if (v < s_clock_last) s_clock_high += 1ull << 32;
    s_clock_last = v;
    uint64_t us = s_clock_high | v;
    if (!masked) ARMEnableInterrupt();
    return us * 1000;
}

void yxiis_alarm(uint64_t due_ns) {
    uint64_t now = yxiis_now_ns();
    uint64_t us = due_ns > now ? (due_ns - now + 999) / 1000 : 1;
    yxarm_alarm_program(us > 0xFFFFFFFFull ? 0xFFFFFFFFu : (uint32_t)us);
}

void yxiis_alarm_cancel(void) { yxarm_alarm_cancel(); }

// One block a call: channels, rate, frames, then the units.
void yxiis_played(const short* units, size_t frames, int channels, int rate) {
    if (s_record < 0) return;
    uint32_t head[3] = {(uint32_t)channels, (uint32_t)rate, (uint32_t)frames};
    if (!yxarm_sh_write(s_record, head, sizeof head) ||
        !yxarm_sh_write(s_record, units, frames * (size_t)channels * sizeof(short)))
        record_lost();
}

void yxarm_sound_init(void) {
    const YxArmRun& run = yxarm_run();
    if (run.wav[0] && (s_record = yxarm_sh_open(run.wav, YXARM_SH_WRITE)) < 0) record_lost();
    yxiis_reset();
}

void yxarm_sound_interrupts(void) {
    if (yxarm_alarm_take()) yxiis_transfer_done();
}

void yxarm_sound_at_exit(void) {
    if (s_record < 0) return;
    yxiis_stop();
    yxarm_sh_close(s_record);
    s_record = -1;
}
