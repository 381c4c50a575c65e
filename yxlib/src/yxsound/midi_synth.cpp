/* Synthesizer: the voices that play a sound font's samples, and the sixteen
 * MIDI channels that start, bend, pan and release them.
 *
 * A voice steps through its sample with a 16.16 step (the key entry's
 * pitch ratio, the font's rate over the output rate and the channel's pitch
 * bend) and scales it by one gain per block of kBlock frames: the
 * envelope's level across the block, the velocity, the channel's volume
 * and expression and the player's master level. The envelope follows the
 * key entry: a delay at silence, an attack rising to the peak, a hold, a
 * decay to the sustain level 1.0 and, after the note is released, a
 * release falling to silence. Samples play once; a voice ends with its
 * sample or its release.
 *
 * Everything is integer arithmetic; the inner loop does one load, one
 * multiply-add per output channel and one add per frame.
 */
#include "yxsound/midi_internal.h"

#include "yxfw_sound.h"

#include <string.h>

namespace {

const int kBlock = 48;          /* frames per gain step: half a chunk */
const int kDrumChannel = 9;     /* MIDI channel 10 plays bank 128 */
const uint32_t kMaxStep = 1u << 26; /* kBlock steps stay inside 32 bits */
const int32_t kUnity = 65536;   /* envelope level 1.0 */
const int32_t kEnvCap = 1 << 30;
const int kMaxGain = 2048;      /* per voice: twice unity, 16 of them fit in an int */

/* 2^(k/12) and 2^(c/1200), 16.16. */
const uint32_t kSemitone[12] = {65536, 69433, 73562, 77936, 82570, 87480,
                                92682, 98193, 104032, 110218, 116772, 123715};
const uint32_t kCent[100] = {
    65536, 65574, 65612, 65650, 65688, 65726, 65764, 65802, 65840, 65878, 65916, 65954, 65992, 66030,
    66068, 66106, 66144, 66183, 66221, 66259, 66297, 66336, 66374, 66412, 66451, 66489, 66528, 66566,
    66605, 66643, 66682, 66720, 66759, 66797, 66836, 66874, 66913, 66952, 66990, 67029, 67068, 67107,
    67145, 67184, 67223, 67262, 67301, 67340, 67378, 67417, 67456, 67495, 67534, 67573, 67612, 67651,
    67691, 67730, 67769, 67808, 67847, 67886, 67926, 67965, 68004, 68043, 68083, 68122, 68161, 68201,
    68240, 68280, 68319, 68359, 68398, 68438, 68477, 68517, 68556, 68596, 68635, 68675, 68715, 68755,
    68794, 68834, 68874, 68914, 68953, 68993, 69033, 69073, 69113, 69153, 69193, 69233, 69273, 69313,
    69353, 69393};

/* 2^(cents/1200) as 16.16. */
uint32_t pow2_cents(int cents) {
    int oct = cents >= 0 ? cents / 1200 : -((-cents + 1199) / 1200);
    int r = cents - oct * 1200;
    uint32_t f = (uint32_t)(((uint64_t)kSemitone[r / 100] * kCent[r % 100]) >> 16);
    return oct >= 0 ? f << oct : f >> -oct;
}

/* (v / 127)^2 scaled to 0..4096: the loudness curve of velocity, volume
   and expression. */
uint32_t square_gain(uint32_t v) { return v * v * 4096u / (127u * 127u); }

/* Left and right shares of the pan position, out of 256: the centre plays
   both sides at full level. */
void update_pan(MidiChannel* c) {
    c->pan_left = (uint16_t)(c->pan <= 64 ? 256 : (127 - c->pan) * 256 / 63);
    c->pan_right = (uint16_t)(c->pan >= 64 ? 256 : c->pan * 256 / 64);
}

void update_channel_gain(MidiChannel* c) {
    c->gain = (uint16_t)(square_gain(c->volume) * square_gain(c->expression) / 4096u);
}

uint32_t bend_factor(const MidiChannel* c) {
    int cents = ((int)c->bend - 8192) * (int)c->bend_range * 100 / 8192;
    return pow2_cents(cents);
}

void set_step(MidiVoice* v, uint32_t bend) {
    uint64_t step = ((uint64_t)v->ratio * bend) >> 16;
    v->step = step > kMaxStep ? kMaxStep : (uint32_t)step;
}

/* ---- envelope ---- */

int32_t clamp_env(int64_t e) { return e < 0 ? 0 : e > kEnvCap ? kEnvCap : (int32_t)e; }

void enter(MidiVoice* v, int phase) {
    for (;;) {
        v->phase = (unsigned char)phase;
        switch (phase) {
        case ENV_ATTACK:
            v->env = 0;
            v->left = v->attack;
            if (v->left) return;
            phase = ENV_HOLD;
            break;
        case ENV_HOLD:
            /* The peak the attack slope was made for. */
            v->env = clamp_env((int64_t)(int32_t)v->attack_slope * ((int64_t)v->attack + 1));
            v->left = v->hold;
            if (v->left) return;
            phase = ENV_DECAY;
            break;
        case ENV_DECAY:
            v->left = v->decay;
            if (v->left) return;
            phase = ENV_SUSTAIN;
            break;
        case ENV_SUSTAIN:
            v->env = kUnity;
            return;
        default:
            return;
        }
    }
}

/* Moves the envelope on by N samples. */
void env_advance(MidiVoice* v, uint32_t n) {
    while (n > 0) {
        if (v->phase == ENV_SUSTAIN || v->phase == ENV_OFF) return;
        if (v->phase == ENV_RELEASE) {
            uint32_t slope = v->release_slope ? v->release_slope : 1;
            int64_t e = (int64_t)v->env - (int64_t)slope * n;
            if (e <= 0) {
                v->env = 0;
                v->phase = ENV_OFF;
            } else {
                v->env = (int32_t)e;
            }
            return;
        }
        uint32_t take = n < v->left ? n : v->left;
        if (v->phase == ENV_ATTACK) v->env = clamp_env(v->env + (int64_t)(int32_t)v->attack_slope * take);
        if (v->phase == ENV_DECAY) v->env = clamp_env(v->env - (int64_t)(int32_t)v->decay_slope * take);
        v->left -= take;
        n -= take;
        if (v->left == 0) enter(v, v->phase + 1);
    }
}

void release(MidiVoice* v) {
    if (v->phase == ENV_OFF || v->phase == ENV_RELEASE) return;
    if (v->phase == ENV_DELAY) {
        v->phase = ENV_OFF; /* released before it was heard */
        return;
    }
    v->phase = ENV_RELEASE;
}

/* ---- voices ---- */

/* Frames of N that the sample still has, the step as it is. */
int frames_left(const MidiVoice* v, int n) {
    /* The last step of a block may carry the position past the end. */
    if (v->pos >= v->end) return 0;
    uint32_t avail = (uint32_t)(v->end - v->pos);
    uint64_t last = ((uint64_t)v->frac + (uint64_t)v->step * (uint32_t)(n - 1)) >> 16;
    if (last < avail) return n;
    if (v->step == 0) return n;
    /* first k with frac + k * step >= avail << 16 */
    uint64_t room = ((uint64_t)avail << 16) - v->frac;
    return (int)((room + v->step - 1) / v->step);
}


int play_mono(MidiVoice* v, int* acc, int n, int g) {
    int m = frames_left(v, n);
    const short* p = v->pos;
    uint32_t f = v->frac, step = v->step;
    int pairs = m & ~1;
    if (pairs > 0) f = _YxVoicePairsMono(p, f, step, acc, acc + pairs, g);
    if (pairs < m) {
        acc[pairs] += p[f >> 16] * g;
        f += step;
    }
    v->pos = p + (f >> 16);
    v->frac = f & 0xFFFF;
    return m;
}

int play_stereo(MidiVoice* v, int* acc, int n, int gl, int gr) {
    int m = frames_left(v, n);
    const short* p = v->pos;
    uint32_t f = v->frac, step = v->step;
    int pairs = m & ~1;
    if (pairs > 0) f = _YxVoicePairsStereo(p, f, step, acc, acc + 2 * pairs, gl, gr);
    if (pairs < m) {
        int x = p[f >> 16];
        f += step;
        acc[2 * pairs] += x * gl;
        acc[2 * pairs + 1] += x * gr;
    }
    v->pos = p + (f >> 16);
    v->frac = f & 0xFFFF;
    return m;
}

int voice_gain(const MidiSynth* s, const MidiVoice* v, int32_t env_mid) {
    uint32_t g = (uint32_t)env_mid >> 6; /* 1024 at level 1.0 */
    g = g * v->vel_gain >> 12;
    g = g * s->chan[v->chan].gain >> 12;
    g = g * YXCFG_MIDI_MASTER_GAIN >> 8;
    return g > (uint32_t)kMaxGain ? kMaxGain : (int)g;
}

/* STEREO: acc holds left and right; CENTRE: a mono sum that both sides get
   afterwards, where voices panned to the centre go at mono cost. */
void render_voice(MidiSynth* s, MidiVoice* v, int* acc, int* centre, int n, int stereo) {
    const MidiChannel& c = s->chan[v->chan];
    if (stereo && c.pan_left == c.pan_right) {
        acc = centre;
        stereo = 0;
    }
    const int width = stereo ? 2 : 1;
    while (n > 0 && v->phase != ENV_OFF) {
        if (v->phase == ENV_DELAY) {
            uint32_t take = (uint32_t)n < v->left ? (uint32_t)n : v->left;
            v->left -= take;
            acc += (int)take * width;
            n -= (int)take;
            if (v->left == 0) enter(v, ENV_ATTACK);
            continue;
        }
        int blk = n < kBlock ? n : kBlock;
        if (v->phase == ENV_RELEASE) {
            /* The voice ends where its release reaches silence, not at the
               end of the block. */
            uint32_t slope = v->release_slope ? v->release_slope : 1;
            if ((uint64_t)v->env < (uint64_t)slope * (uint32_t)blk) blk = (int)(((uint32_t)v->env + slope - 1) / slope);
            if (blk < 1) blk = 1;
        }
        int32_t before = v->env;
        env_advance(v, (uint32_t)blk);
        int g = voice_gain(s, v, (int32_t)(((int64_t)before + v->env) / 2));
        int done;
        if (stereo)
            done = play_stereo(v, acc, blk, g * c.pan_left >> 8, g * c.pan_right >> 8);
        else
            done = play_mono(v, acc, blk, centre ? g * c.pan_left >> 8 : g);
        if (done < blk) v->phase = ENV_OFF; /* the sample has ended */
        acc += blk * width;
        n -= blk;
    }
}

MidiVoice* take_voice(MidiSynth* s) {
    MidiVoice* quietest = nullptr;
    MidiVoice* oldest = &s->voice[0];
    for (MidiVoice& v : s->voice) {
        if (v.phase == ENV_OFF) return &v;
        if (v.phase == ENV_RELEASE && (!quietest || v.env < quietest->env)) quietest = &v;
        if (v.age < oldest->age) oldest = &v;
    }
    return quietest ? quietest : oldest;
}

/* A count of font samples in output frames, and a slope per font sample
   as a slope per output frame (a signed 16.16 value). */
uint32_t to_output(const MidiSynth* s, uint32_t count) {
    uint64_t v = ((uint64_t)count * s->out_q16) >> 16;
    return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)v;
}

uint32_t slope_to_output(const MidiSynth* s, uint32_t slope) {
    int64_t v = ((int64_t)(int32_t)slope * s->rate_q16) >> 16;
    return (uint32_t)(int32_t)(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
}

void start_voice(MidiSynth* s, MidiVoice* v, const MidiKeyHit& h, int chan, int key, int vel) {
    v->pos = h.data;
    v->end = h.data + h.length;
    v->frac = 0;
    v->ratio = (uint32_t)(((uint64_t)h.ratio * s->rate_q16) >> 16);
    set_step(v, bend_factor(&s->chan[chan]));
    /* The font counts its envelope in samples at its own rate. */
    v->attack = to_output(s, h.attack);
    v->attack_slope = slope_to_output(s, h.attack_slope);
    v->hold = to_output(s, h.hold);
    v->decay = to_output(s, h.decay);
    v->decay_slope = slope_to_output(s, h.decay_slope);
    v->release_slope = slope_to_output(s, h.release_slope);
    v->age = ++s->clock;
    v->vel_gain = (uint16_t)square_gain((uint32_t)vel);
    v->chan = (unsigned char)chan;
    v->key = (unsigned char)key;
    v->sustained = 0;
    v->env = 0;
    v->left = to_output(s, h.delay);
    v->phase = ENV_DELAY;
    if (v->left == 0) enter(v, ENV_ATTACK);
}

/* ---- channel messages ---- */

void note_off(MidiSynth* s, int chan, int key) {
    for (MidiVoice& v : s->voice) {
        if (v.phase == ENV_OFF || v.chan != chan || v.key != key || v.phase == ENV_RELEASE) continue;
        if (s->chan[chan].sustain)
            v.sustained = 1;
        else
            release(&v);
    }
}

void note_on(MidiSynth* s, int chan, int key, int vel) {
    if (vel == 0) return note_off(s, chan, key);
    /* A key struck again ends its earlier note. */
    for (MidiVoice& v : s->voice)
        if (v.phase != ENV_OFF && v.chan == chan && v.key == key) release(&v);
    MidiChannel* c = &s->chan[chan];
    if (!c->preset) c->preset = midi_font_preset(&s->font, chan == kDrumChannel ? 128 : c->bank, c->program);
    MidiKeyHit hits[YXCFG_MIDI_LAYERS_PER_NOTE];
    int n = midi_font_keys(&s->font, c->preset, key, hits, YXCFG_MIDI_LAYERS_PER_NOTE);
    for (int i = 0; i < n; ++i) start_voice(s, take_voice(s), hits[i], chan, key, vel);
}

void sustain(MidiSynth* s, int chan, bool on) {
    s->chan[chan].sustain = on;
    if (on) return;
    for (MidiVoice& v : s->voice) {
        if (v.chan != chan || !v.sustained) continue;
        v.sustained = 0;
        release(&v);
    }
}

void bend_changed(MidiSynth* s, int chan) {
    uint32_t bend = bend_factor(&s->chan[chan]);
    for (MidiVoice& v : s->voice)
        if (v.phase != ENV_OFF && v.chan == chan) set_step(&v, bend);
}

void reset_channel(MidiChannel* c) {
    c->preset = 0;
    c->program = 0;
    c->bank = 0;
    c->volume = 100;
    c->expression = 127;
    c->pan = 64;
    c->bend = 8192;
    c->bend_range = 2;
    c->sustain = 0;
    c->rpn_msb = c->rpn_lsb = 127;
    update_channel_gain(c);
    update_pan(c);
}

void controller(MidiSynth* s, int chan, int num, int val) {
    MidiChannel* c = &s->chan[chan];
    switch (num) {
    case 0: c->bank = (unsigned char)val; c->preset = 0; break;
    case 6:
        if (c->rpn_msb == 0 && c->rpn_lsb == 0) {
            c->bend_range = (unsigned char)(val > 24 ? 24 : val);
            bend_changed(s, chan);
        }
        break;
    case 7: c->volume = (unsigned char)val; update_channel_gain(c); break;
    case 10: c->pan = (unsigned char)val; update_pan(c); break;
    case 11: c->expression = (unsigned char)val; update_channel_gain(c); break;
    case 64: sustain(s, chan, val >= 64); break;
    case 100: c->rpn_lsb = (unsigned char)val; break;
    case 101: c->rpn_msb = (unsigned char)val; break;
    case 120: /* all sound off */
        for (MidiVoice& v : s->voice)
            if (v.chan == chan) v.phase = ENV_OFF;
        break;
    case 121: /* reset all controllers */
        c->expression = 127;
        c->bend = 8192;
        c->rpn_msb = c->rpn_lsb = 127;
        update_channel_gain(c);
        sustain(s, chan, false);
        bend_changed(s, chan);
        break;
    case 123: /* all notes off */
        for (MidiVoice& v : s->voice)
            if (v.chan == chan && v.phase != ENV_OFF) release(&v);
        break;
    default: break;
    }
}

}  // namespace

void midi_synth_reset_channels(MidiSynth* s) {
    for (MidiChannel& c : s->chan) reset_channel(&c);
}

void midi_synth_reset(MidiSynth* s, const MidiFont* font, uint32_t rate) {
    s->font = *font;
    s->out_rate = rate ? rate : 1;
    s->rate_q16 = (uint32_t)(((uint64_t)font->rate << 16) / s->out_rate);
    s->out_q16 = (uint32_t)(((uint64_t)s->out_rate << 16) / (font->rate ? font->rate : 1));
    s->clock = 0;
    for (MidiVoice& v : s->voice) v.phase = ENV_OFF;
    midi_synth_reset_channels(s);
}

void midi_synth_event(MidiSynth* s, const MidiEvent* e) {
    if (e->kind != MIDI_EV_CHANNEL) return;
    int chan = e->status & 0x0F;
    switch (e->status & 0xF0) {
    case 0x80: note_off(s, chan, e->d1); break;
    case 0x90: note_on(s, chan, e->d1, e->d2); break;
    case 0xB0: controller(s, chan, e->d1, e->d2); break;
    case 0xC0:
        s->chan[chan].program = e->d1;
        s->chan[chan].preset = 0;
        break;
    case 0xE0:
        s->chan[chan].bend = (uint16_t)(e->d1 | e->d2 << 7);
        bend_changed(s, chan);
        break;
    default: break; /* key and channel pressure */
    }
}

void midi_synth_release_all(MidiSynth* s) {
    for (MidiVoice& v : s->voice) {
        v.sustained = 0;
        release(&v);
    }
}

int midi_synth_active(const MidiSynth* s) {
    int n = 0;
    for (const MidiVoice& v : s->voice) n += v.phase != ENV_OFF;
    return n;
}

void midi_synth_render(MidiSynth* s, int* acc, int frames, int stereo) {
    if (!stereo) {
        for (MidiVoice& v : s->voice)
            if (v.phase != ENV_OFF) render_voice(s, &v, acc, nullptr, frames, 0);
        return;
    }
    while (frames > 0) {
        int n = frames < kCentreFrames ? frames : kCentreFrames;
        memset(s->centre, 0, (size_t)n * sizeof(int));
        for (MidiVoice& v : s->voice)
            if (v.phase != ENV_OFF) render_voice(s, &v, acc, s->centre, n, 1);
        for (int i = 0; i < n; ++i) {
            acc[2 * i] += s->centre[i];
            acc[2 * i + 1] += s->centre[i];
        }
        acc += 2 * n;
        frames -= n;
    }
}
