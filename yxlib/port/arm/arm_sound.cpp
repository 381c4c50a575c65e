// The board's side of the sound hardware (the model is in port/common):
// the board's microsecond clock, a one-shot timer for the transfer alarm,
// and the played frames into the run's sound record, which yxarm turns
// into the same WAV file the host runner writes, and in a window to the
// board's PL041 audio interface.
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

int s_speaker_rate = 0;

void record_lost() {
    if (!s_lost) yxarm_error("yxarm: cannot write the sound file\n");
    s_lost = true;
    yxarm_output_failed();
}

// In a window the frames also go to the speakers through the PL041, as
// they are played on the board's clock (which the console's speed holds to
// the wall clock). What does not fit into its FIFO is dropped, never
// waited for: the program's timing is the same with or without a window.
void to_speakers(const short* units, size_t frames, int channels, int rate) {
    if (rate != s_speaker_rate) {
        yxarm_aaci_start(rate);
        s_speaker_rate = rate;
    }
    for (size_t i = 0; i < frames; ++i) {
        const short* f = units + i * (size_t)channels;
        if (!yxarm_aaci_put(f[0], channels == 2 ? f[1] : f[0])) return;
    }
}

}  // namespace

uint64_t yxiis_now_ns(void) { return yxarm_clock_ns(); }

void yxiis_alarm(uint64_t due_ns) {
    uint64_t now = yxiis_now_ns();
    uint64_t us = due_ns > now ? (due_ns - now + 999) / 1000 : 1;
    yxarm_alarm_program(us > 0xFFFFFFFFull ? 0xFFFFFFFFu : (uint32_t)us);
}

void yxiis_alarm_cancel(void) { yxarm_alarm_cancel(); }

// The sound record is true to time as the host runner's WAV file: it
// starts at the program's first sound format and holds the silences
// between sounds. Blocks of four words: kind (0 frames, which follow as
// units; 1 silence; 2 the file's layout), channels, rate, frames.
enum { kFrames = 0, kSilence = 1, kLayout = 2 };

namespace {

bool s_started = false;
size_t s_have = 0;  // frames in the file

void put_block(uint32_t kind, int channels, int rate, size_t frames, const short* units) {
    uint32_t head[4] = {kind, (uint32_t)channels, (uint32_t)rate, (uint32_t)frames};
    if (!yxarm_sh_write(s_record, head, sizeof head) ||
        (units && !yxarm_sh_write(s_record, units, frames * (size_t)channels * sizeof(short))))
        record_lost();
}

void silence_until(uint64_t t, size_t slack) {
    if (!s_started) {
        uint64_t at = 0;
        int channels = 0, rate = 0;
        if (!yxiis_first_environment(&at, &channels, &rate)) return;
        put_block(kLayout, channels, rate, 0, nullptr);
        s_started = true;
    }
    size_t gap = yxiis_silence_due(t, s_have, slack);
    if (!gap) return;
    put_block(kSilence, 0, 0, gap, nullptr);
    s_have += gap;
}

}  // namespace

void yxiis_played(const short* units, size_t frames, int channels, int rate) {
    if (yxarm_run().window) to_speakers(units, frames, channels, rate);
    if (s_record < 0 || rate <= 0) return;
    const uint64_t length = frames * 1000000000ull / (uint64_t)rate;
    const uint64_t now = yxarm_clock_ns();
    silence_until(now > length ? now - length : 0, YXIIS_SILENCE_SLACK);  // where these frames began
    put_block(kFrames, channels, rate, frames, units);
    s_have += frames;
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
    silence_until(yxarm_clock_ns(), 0);
    yxarm_sh_close(s_record);
    s_record = -1;
}
