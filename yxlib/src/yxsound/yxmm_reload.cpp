/* PCM mixer: the channel table, the output format and the sound thread of
 * slot 0.
 *
 * The sound thread runs only when woken: once by the first play while
 * nothing sounds, then by the sound interrupt each time the hardware has
 * finished a buffer. Each wake-up mixes one chunk of SNDMIXING_UNIT frames
 * into the buffer the hardware has just left, and the thread hands the
 * processor straight back to the thread the interrupt stopped. Mixing thus
 * happens in thread context at the highest priority, never in the interrupt.
 */
#include "yxsound/yxsound_internal.h"

#include "yxfw_os.h"
#include "yxfw_sound.h"
#include "yxmem.h"
#include "yxos/yxos_internal.h"
#include "yxsound/midi_internal.h"

SNDMIXER _sndmixer[MAX_PCMCHANNEL];
_YXPCM_ENV _yxpcm_env;
volatile int _snd_srcexist;
short* _sndmixedbuf[2];
volatile int _pcm_workidx;
YXPCM_MIXING_FUNC _pcm_mixing_func;
YXPCM_FILL_FUNC _pcm_fill_src;

namespace {

/* An output format taken apart: what the hardware and the mixer need. */
struct PcmFormat {
    int rate;
    int stereo;
    YXPCM_MIXING_FUNC mix;
    YXPCM_FILL_FUNC fill;
};

YX_THREAD* sound_slot() { return &_yx_thread_list[H_THREAD_SOUND]; }

int* stack_end(const YX_THREAD* t) { return (int*)((char*)t->init_stack_ptr + t->stk_size); }

int iis(int cmd) {
    tag_iis_info info = {};
    info.cmd = cmd;
    return swi_iis_operate(&info);
}

int iis_source(int cmd, void* addr, int bytes) {
    tag_iis_info info = {};
    info.cmd = cmd;
    info.mem_addr = addr;
    info.src_bytes = bytes;
    return swi_iis_operate(&info);
}

bool format_of(PCM_SR sr, PCM_BIT bit, PcmFormat* f) {
    switch (sr) {
    case PCM_M11: case PCM_S11: f->rate = 11025; break;
    case PCM_M22: case PCM_S22: f->rate = 22050; break;
    case PCM_M44: case PCM_S44: f->rate = 44100; break;
    default: return false;
    }
    f->stereo = sr & 1;
    if (bit == PCM_8BIT) {
        f->mix = f->stereo ? _YxPcmMixingStereo8 : _YxPcmMixingMono8;
        f->fill = _fill_src8_buf;
    } else if (bit == PCM_16BIT) {
        f->mix = f->stereo ? _YxPcmMixingStereo16 : _YxPcmMixingMono16;
        f->fill = _fill_src16_buf;
    } else {
        return false;
    }
    return true;
}

void free_channels() {
    for (int i = 0; i < MAX_PCMCHANNEL; ++i) {
        _sndmixer[i].i_ptr = nullptr;
        _sndmixer[i].c_ptr = nullptr;
    }
}

bool any_channel_active() {
    for (int i = 0; i < MAX_PCMCHANNEL; ++i)
        if (_sndmixer[i].i_ptr) return true;
    return false;
}

/* Default command and channel reset: what every YxPcmInit does first. */
void hardware_reset() {
    iis(IIS_CMD_DFT_SET);
    free_channels();
    _snd_srcexist = 0;
}

/* Programs the hardware for format f and selects its routines; result the
   real rate, 0 when the hardware refused the rate. */
int setup(const PcmFormat& f) {
    _yx_os_sched_lock();
    hardware_reset();
    _yx_midi_halt();
    tag_iis_info env = {};
    env.cmd = IIS_CMD_ENV_SET | IIS_CMD_RELOAD_ON;
    env.addr_mode = 0;
    env.isr_func = _YxIsrSound;
    env.sr_rate = f.rate;
    env.stereo = f.stereo;
    int real = swi_iis_operate(&env);
    _pcm_mixing_func = f.mix;
    _pcm_fill_src = f.fill;
    _snd_srcexist = 0;
    swi_set_sndbuffer(_sndmixedbuf, YXFW_SNDBUF_UNITS);
    _yx_os_sched_unlock();
    YxSoundThreadInit();
    return real;
}

/* After a failed YxPcmInit: the earlier format is set up again, so the
   hardware, the routines and the environment agree; with none, sound is
   left fully off and play reports NO_INIT. */
void keep_previous_format() {
    PcmFormat prev;
    if (_yxpcm_env.b_initialized && format_of(_yxpcm_env.sr, _yxpcm_env.bit, &prev)) {
        int real = setup(prev);
        if (real > 0) {
            _yxpcm_env.real_sr = real;
            return;
        }
    } else {
        _yx_os_sched_lock();
        hardware_reset();
        _yx_os_sched_unlock();
    }
    _yxpcm_env.b_initialized = 0;
    _pcm_mixing_func = nullptr;
    _pcm_fill_src = nullptr;
}

bool sound_ready() { return _yxpcm_env.b_initialized && _pcm_mixing_func && _pcm_fill_src; }

/* The kernel gives slot 0 its stack at start; should that have failed, the
   stack is taken here, once, before interrupts are masked (the heap takes
   its lock, which unmasks them). */
bool sound_stack_ready() {
    YX_THREAD* t = sound_slot();
    if (t->init_stack_ptr) return true;
    void* block = yx_mem_func.zimalloc(HARD_RT_STACK_SIZE);
    if (!block) return false;
    t->init_stack_ptr = (int*)block;
    t->stk_size = HARD_RT_STACK_SIZE;
    return true;
}

SNDMIXER* first_free_channel() {
    for (int i = 0; i < MAX_PCMCHANNEL; ++i)
        if (!_sndmixer[i].i_ptr) return &_sndmixer[i];
    return nullptr;
}

/* Gives the processor back and sleeps until the next sound interrupt. The
   thread the interrupt stopped gets it straight back; failing that the
   voluntary pass chooses. */
void wait_for_interrupt(int n) {
    YX_THREAD* self = sound_slot();
    ARMDisableInterrupt();
    if (_yx_ret_from_rt && _yx_ret_from_rt != self) {
        _yx_highest_thread = _yx_ret_from_rt;
        _yx_ret_from_rt = nullptr;
    } else {
        iis_source(IIS_CMD_SRC_COUNT, nullptr, 2 * n);
        _yx_os_schedule();
    }
    self->t_state = YXOS_STAT_BLOCKED;
    YxTaskSW();
    ARMEnableInterrupt();
    if (n == 0) iis(IIS_CMD_TX_OFF);
}

/* Everything has played: the hardware stops and the slot leaves service
   until the next play starts it afresh. */
void leave_service() {
    YX_THREAD* self = sound_slot();
    ARMDisableInterrupt();
    iis(IIS_CMD_STOP_SET);
    if (_yx_ret_from_rt && _yx_ret_from_rt != self) {
        _yx_highest_thread = _yx_ret_from_rt;
        _yx_ret_from_rt = nullptr;
    } else {
        _yx_os_schedule();
    }
    self->t_state = YXOS_STAT_NO_OPER;
    YxTaskSW();
    ARMEnableInterrupt();
}

}  // namespace

void _fill_src8_buf(SNDMIXER* ch, int bytes) {
    ch->i_length = bytes;
    ch->c_length = bytes;
}

void _fill_src16_buf(SNDMIXER* ch, int bytes) {
    ch->i_length = bytes >> 1;
    ch->c_length = bytes >> 1;
}

void _yx_sound_power_on(void) {
    for (int i = 0; i < MAX_PCMCHANNEL; ++i) _sndmixer[i] = SNDMIXER{};
    _yxpcm_env = _YXPCM_ENV{};
    _snd_srcexist = 0;
    _sndmixedbuf[0] = nullptr;
    _sndmixedbuf[1] = nullptr;
    _pcm_workidx = 0;
    _pcm_mixing_func = nullptr;
    _pcm_fill_src = nullptr;
    _yx_midi_power_on();
}

int _yx_sound_can_start(void) { return sound_ready() && sound_stack_ready(); }

int _yx_sound_wake(int src) {
    if (_snd_srcexist == 0) {
        _snd_srcexist = src;
        return YxSoundThreadAct(); /* unmasks */
    }
    _snd_srcexist = _snd_srcexist | src;
    ARMEnableInterrupt();
    return 1;
}

int YxPcmInit(PCM_SR sr, PCM_BIT bit_count) {
    PcmFormat f;
    int real = format_of(sr, bit_count, &f) ? setup(f) : 0;
    if (real <= 0) {
        keep_previous_format();
        return 0;
    }
    _yxpcm_env.b_initialized = 1;
    _yxpcm_env.sr = sr;
    _yxpcm_env.bit = bit_count;
    _yxpcm_env.real_sr = real;
    return real;
}

void YxSoundThreadInit(void) {
    YX_THREAD* t = sound_slot();
    ARMDisableInterrupt();
    t->t_state = YXOS_STAT_BLOCKED;
    if (t->init_stack_ptr) t->stack_ptr = _os_init_thread_stack(YxProcSound, stack_end(t));
    ARMEnableInterrupt();
}

int YxSoundThreadAct(void) {
    YX_THREAD* t = sound_slot();
    /* Called with interrupts masked. Without a running thread (the kernel
       has not started one) there is nobody to come back to: sound starts
       with the first play made by a thread. */
    if (!t->init_stack_ptr || !_yx_cur_thread) {
        _snd_srcexist = 0;
        ARMEnableInterrupt();
        return 0;
    }
    _yx_ret_from_rt = _yx_cur_thread;
    _yx_highest_thread = t;
    t->stack_ptr = _os_init_thread_stack(YxProcSound, stack_end(t));
    YxTaskSW();
    ARMEnableInterrupt();
    return 1;
}

int YxPcmPlay(unsigned short* src, int size, int repeatflag) {
    if (!sound_ready() || !sound_stack_ready()) return YXC_EPCM_NO_INIT;
    ARMDisableInterrupt();
    SNDMIXER* c = first_free_channel();
    if (!c) {
        ARMEnableInterrupt();
        return YXC_EPCM_FULL;
    }
    _pcm_fill_src(c, size);
    c->i_ptr = (unsigned char*)src;
    c->c_ptr = (unsigned char*)src;
    c->repeatflag = repeatflag;
    _yx_sound_wake(_PCM_SRC_EXIST); /* unmasks */
    return YXC_EPCM_OK;
}

void YxProcSound(void*) {
    int n = 0;
    bool started = false;
    _pcm_workidx = 0;
    for (;;) {
        if (started) {
            wait_for_interrupt(n);
        } else if (n != 0) {
            /* Two chunks are ready: the hardware starts on the first. */
            ARMDisableInterrupt();
            iis(IIS_CMD_PLAY_SET | IIS_CMD_RELOAD_ON);
            ARMEnableInterrupt();
            started = true;
        }
        if (_snd_srcexist) {
            short* buf = _sndmixedbuf[_pcm_workidx];
            n = 0;
            if ((_snd_srcexist & _PCM_SRC_EXIST) && _pcm_mixing_func) n = _pcm_mixing_func(buf, _sndmixer, SNDMIXING_UNIT);
            if (n == 0) _snd_srcexist = _snd_srcexist & ~_PCM_SRC_EXIST;
            if (_snd_srcexist & _MIDI_SRC_EXIST) n = _yx_midi_mix(buf, n);
            if (n == 0) {
                /* Nothing left to mix: the buffers already queued play out. */
                _snd_srcexist = 0;
                iis(IIS_CMD_RELOAD_OFF);
            } else {
                iis_source(IIS_CMD_SRC_SET | IIS_CMD_SRC_COUNT, buf, 2 * n);
                _pcm_workidx = 1 - _pcm_workidx;
            }
        } else {
            n = 0;
            leave_service();
        }
    }
}

void YxPcmStop(void) {
    ARMDisableInterrupt();
    free_channels();
    /* Music that plays goes on; the sound thread stops by itself once it has
       nothing left to mix. */
    if (_snd_srcexist & _MIDI_SRC_EXIST) {
        _snd_srcexist = _MIDI_SRC_EXIST;
    } else {
        _snd_srcexist = 0;
        iis(IIS_CMD_STOP_SET);
    }
    ARMEnableInterrupt();
}

void YxPcmRemove(unsigned short* src) {
    if (!src) return;
    ARMDisableInterrupt();
    for (int i = 0; i < MAX_PCMCHANNEL; ++i) {
        if (_sndmixer[i].i_ptr == (unsigned char*)src) {
            _sndmixer[i].i_ptr = nullptr;
            _sndmixer[i].c_ptr = nullptr;
        }
    }
    /* No command: the sound thread stops at its next wake-up. */
    if (!any_channel_active()) _snd_srcexist = _snd_srcexist & ~_PCM_SRC_EXIST;
    ARMEnableInterrupt();
}

void YxPcmOnlyKill(unsigned short* p_src) {
    for (int i = 0; i < MAX_PCMCHANNEL; ++i) {
        unsigned char* p = _sndmixer[i].i_ptr;
        if (p && p != (unsigned char*)p_src) YxPcmRemove((unsigned short*)p);
    }
}

int YxPcmLock(unsigned short* p_src, int* idx_buf, uintptr_t* addr_of_playing_buf) {
    for (int i = 0; i < MAX_PCMCHANNEL; ++i) {
        if (_sndmixer[i].i_ptr != (unsigned char*)p_src) continue;
        if (idx_buf) *idx_buf = i;
        if (addr_of_playing_buf) *addr_of_playing_buf = (uintptr_t)&_sndmixer[i].c_ptr;
        return 1;
    }
    return 0;
}

int YxPcmEnvGet(PCM_SR* p_sr, PCM_BIT* p_bit_count, int* p_real_sr) {
    if (!_yxpcm_env.b_initialized) return YXC_EPCM_NO_INIT;
    if (p_sr) *p_sr = _yxpcm_env.sr;
    if (p_bit_count) *p_bit_count = _yxpcm_env.bit;
    if (p_real_sr) *p_real_sr = _yxpcm_env.real_sr;
    return YXC_EPCM_OK;
}
