// The host's side of the sound hardware (the model is in port/common): the
// machine's clock and one event for the transfer alarm, and where the
// played frames go (the --wav file and one sink, the window's speakers or
// a test). The --wav file is true to time: it starts at the program's first
// sound format and holds the silences between sounds, so its length is the
// machine time it covers.
#include "host_sound.h"

#include "host_wav.h"
#include "iis_model.h"
#include "yxhost.h"

namespace {

int s_event = -1;
yxhost_sound_sink s_sink = nullptr;
void* s_sink_ctx = nullptr;
bool s_wav_open = false;
bool s_wav_started = false;
uint64_t s_wav_start_ns = 0;  // machine time of the file's first frame
int s_wav_rate = 0;           // the file's rate: that of the first format

const uint64_t kNsPerSecond = 1000000000ull;

void transfer_done(void*) { yxiis_transfer_done(); }

// Once the program set its first sound format, the file's time runs.
bool wav_started() {
    if (s_wav_started) return true;
    int channels = 0;
    if (!yxiis_first_environment(&s_wav_start_ns, &channels, &s_wav_rate)) return false;
    yxhost_wav_layout(channels, s_wav_rate);
    s_wav_started = true;
    return true;
}

// Silence in the file up to machine time t, when it falls more than
// `slack` frames short of it.
void wav_silence_until(uint64_t t, size_t slack) {
    if (!wav_started()) return;
    const size_t gap = yxiis_silence_due(t, yxhost_wav_frames(), slack);
    if (gap) yxhost_wav_silence(gap);
}

}  // namespace

uint64_t yxiis_now_ns(void) { return yxhost_now_ns(); }
void yxiis_alarm(uint64_t due_ns) { yxhost_event_arm(s_event, due_ns, 0); }
void yxiis_alarm_cancel(void) { yxhost_event_cancel(s_event); }

void yxiis_played(const short* units, size_t frames, int channels, int rate) {
    if (s_wav_open && rate > 0) {
        const uint64_t length = frames * kNsPerSecond / (uint64_t)rate;
        const uint64_t now = yxhost_now_ns();
        wav_silence_until(now > length ? now - length : 0, YXIIS_SILENCE_SLACK);  // where these frames began
        yxhost_wav_write(units, frames, channels, rate);
    }
    if (s_sink) s_sink(units, frames, channels, rate, s_sink_ctx);
}

void yxhost_sound_reset(void) {
    s_event = yxhost_event_add(transfer_done, nullptr);
    yxiis_reset();
}

void yxhost_sound_set_sink(yxhost_sound_sink fn, void* ctx) {
    s_sink = fn;
    s_sink_ctx = ctx;
}

int yxhost_sound_playing(void) { return yxiis_playing(); }
int yxhost_sound_rate(void) { return yxiis_rate(); }
uint64_t yxhost_sound_irqs(void) { return yxiis_irqs(); }

bool yxhost_sound_wav_open(const char* path) {
    s_wav_open = yxhost_wav_open(path);
    s_wav_started = false;
    return s_wav_open;
}

void yxhost_sound_wav_close(void) {
    if (!s_wav_open) return;
    yxiis_stop();  // what was heard of the last buffer belongs in the file
    wav_silence_until(yxhost_now_ns(), 0);
    if (!yxhost_wav_close()) yxhost_output_failed();
    s_wav_open = false;
}
