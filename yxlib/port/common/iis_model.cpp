// The console's sound hardware, shared by the ports: the IIS transmitter
// with its DMA source registers and auto-reload, the two mix buffers, and
// the sound interrupt that wakes the sound thread. Each port gives it a
// clock, one alarm and somewhere for the played frames to go (iis_model.h).
//
// The model follows a reloading DMA channel. SRC_SET / SRC_COUNT load the
// source registers; PLAY_SET starts a transfer from them. When a transfer
// has played out (its frames at the real rate, on machine time) the channel
// starts over from the source registers if reload is on, else it goes idle;
// either way the sound interrupt is raised. A transfer copies its buffer
// when it starts, as the hardware's FIFO would have it, so what is heard
// does not change when the buffer is refilled meanwhile.
#include "iis_model.h"

#include <cstring>

#include "fw_port.h"
#include "yxfw_os.h"
#include "yxfw_sound.h"
#include "yxos/yxos_internal.h"
#include "yxsound/yxsound_internal.h"

namespace {

const int kUnits = YXFW_SNDBUF_UNITS;
const uint64_t kNsPerSecond = 1000000000ull;

struct Iis {
    // environment
    int rate = 0;  // 0: no environment, nothing plays
    int channels = 1;
    void (*isr)(void) = nullptr;
    bool irq_enabled = true;
    bool reload = false;
    // source registers
    const short* src = nullptr;
    int src_bytes = 0;
    // transfer in progress
    bool playing = false;
    short latched[kUnits];
    int frames = 0;            // frames of the transfer
    uint64_t run_start = 0;    // machine time the gapless run began
    uint64_t run_frames = 0;   // frames of the run before this transfer
};

short s_buffers[2][kUnits];
Iis s_iis;
uint64_t s_irqs = 0;

// The first environment since boot: where a time-true sound file starts.
struct FirstEnvironment {
    bool set = false;
    uint64_t at_ns = 0;
    int channels = 1;
    int rate = 0;
};
FirstEnvironment s_first;

uint64_t frame_time(uint64_t frames) {
    return s_iis.run_start + frames * kNsPerSecond / (uint64_t)s_iis.rate;
}

void emit(const short* units, int frames) {
    if (frames <= 0) return;
    yxiis_played(units, (size_t)frames, s_iis.channels, s_iis.rate);
}

// Frames the source registers describe, or 0 when they point outside the
// two mix buffers (the transmitter reads nothing else).
int source_frames() {
    for (const short* buf : s_buffers) {
        if (s_iis.src < buf || s_iis.src >= buf + kUnits) continue;
        int room = (int)(buf + kUnits - s_iis.src);
        int units = s_iis.src_bytes > 0 ? s_iis.src_bytes / 2 : 0;
        if (units > room) units = room;
        return units / s_iis.channels;
    }
    return 0;
}

// Starts a transfer from the source registers right after the previous
// one (a gapless run) or, with fresh, now.
bool start_transfer(bool fresh) {
    int frames = s_iis.rate > 0 ? source_frames() : 0;
    if (frames == 0) {
        s_iis.playing = false;
        return false;
    }
    if (fresh) {
        s_iis.run_start = yxiis_now_ns();
        s_iis.run_frames = 0;
    }
    std::memcpy(s_iis.latched, s_iis.src, (size_t)frames * s_iis.channels * sizeof(short));
    s_iis.frames = frames;
    s_iis.playing = true;
    yxiis_alarm(frame_time(s_iis.run_frames + (uint64_t)frames));
    return true;
}

// Stops the transmitter; the part of the transfer already played is heard.
void stop_transfer() {
    if (!s_iis.playing) return;
    yxiis_alarm_cancel();
    uint64_t begun = frame_time(s_iis.run_frames);
    uint64_t now = yxiis_now_ns();
    uint64_t played = now > begun ? (now - begun) * (uint64_t)s_iis.rate / kNsPerSecond : 0;
    if (played > (uint64_t)s_iis.frames) played = (uint64_t)s_iis.frames;
    emit(s_iis.latched, (int)played);
    s_iis.playing = false;
}

}  // namespace

void yxiis_transfer_done(void) {
    if (!s_iis.playing) return;
    emit(s_iis.latched, s_iis.frames);
    s_iis.run_frames += (uint64_t)s_iis.frames;
    s_iis.playing = false;
    if (s_iis.reload) start_transfer(false);
    if (s_iis.irq_enabled && s_iis.isr) {
        ++s_irqs;
        s_iis.isr();
    }
}

namespace {

void hardware_default() {
    stop_transfer();
    s_iis.rate = 0;
    s_iis.channels = 1;
    s_iis.isr = nullptr;
    s_iis.irq_enabled = true;
    s_iis.reload = false;
    s_iis.src = nullptr;
    s_iis.src_bytes = 0;
}

// The PC plays any rate it is asked for.
int set_environment(const tag_iis_info* info) {
    stop_transfer();
    s_iis.rate = info->sr_rate > 0 && info->sr_rate <= 192000 ? info->sr_rate : 0;
    s_iis.channels = info->stereo ? 2 : 1;
    s_iis.isr = info->isr_func;
    s_iis.irq_enabled = true;
    if (s_iis.rate && !s_first.set) s_first = FirstEnvironment{true, yxiis_now_ns(), s_iis.channels, s_iis.rate};
    return s_iis.rate;
}

}  // namespace

int swi_iis_operate(tag_iis_info* info) {
    yxhost_irq_point();
    if (!info) return 0;
    int cmd = info->cmd;
    int result = 0;
    if (cmd & (IIS_CMD_DFT_SET | IIS_CMD_HW_INIT)) hardware_default();
    if (cmd & IIS_CMD_ENV_SET) result = set_environment(info);
    if (cmd & IIS_CMD_RELOAD_ON) s_iis.reload = true;
    if (cmd & IIS_CMD_RELOAD_OFF) s_iis.reload = false;
    if (cmd & (IIS_CMD_SRC_SET | IIS_CMD_ADDR_SET)) s_iis.src = (const short*)info->mem_addr;
    if (cmd & IIS_CMD_SRC_COUNT) s_iis.src_bytes = info->src_bytes;
    if (cmd & IIS_CMD_INT_DIS) s_iis.irq_enabled = false;
    if (cmd & IIS_CMD_INT_EN) s_iis.irq_enabled = true;
    if (cmd & (IIS_CMD_STOP_SET | IIS_CMD_TX_OFF)) stop_transfer();
    if (cmd & IIS_CMD_PLAY_SET) {
        stop_transfer();
        start_transfer(true);
    } else if ((cmd & IIS_CMD_TX_ON) && !s_iis.playing) {
        start_transfer(true);
    }
    return result;
}

void swi_set_sndbuffer(short** bufs, int units) {
    yxhost_irq_point();
    (void)units;  // the buffers are always kUnits long
    bufs[0] = s_buffers[0];
    bufs[1] = s_buffers[1];
}

// Runs with IRQ masked on the interrupted thread. Only a sound thread that
// waits for the interrupt is resumed: a running one is awake already, and
// one out of service has no context to go back to.
void _YxIsrSound(void) {
    YX_THREAD* snd = &_yx_thread_list[H_THREAD_SOUND];
    if (snd->t_state != YXOS_STAT_BLOCKED || !_yx_cur_thread || _yx_cur_thread == snd) return;
    _yx_ret_from_rt = _yx_cur_thread;
    _yx_highest_thread = snd;
    YxTaskSW();
}

void yxiis_reset(void) {
    s_iis.playing = false;  // the port's alarm is gone already
    hardware_default();
    std::memset(s_buffers, 0, sizeof s_buffers);
    s_irqs = 0;
    s_first = FirstEnvironment{};
    _yx_sound_power_on();
}

// What was heard of the buffer playing belongs in the sound file.
void yxiis_stop(void) { stop_transfer(); }

int yxiis_playing(void) { return s_iis.playing ? 1 : 0; }
int yxiis_rate(void) { return s_iis.rate; }
uint64_t yxiis_irqs(void) { return s_irqs; }

bool yxiis_first_environment(uint64_t* at_ns, int* channels, int* rate) {
    if (!s_first.set) return false;
    *at_ns = s_first.at_ns;
    *channels = s_first.channels;
    *rate = s_first.rate;
    return true;
}

size_t yxiis_silence_due(uint64_t t, size_t have, size_t slack) {
    if (!s_first.set || t <= s_first.at_ns) return 0;
    const uint64_t due = (t - s_first.at_ns) * (uint64_t)s_first.rate / kNsPerSecond;
    return due > have + slack ? (size_t)(due - have) : 0;
}
