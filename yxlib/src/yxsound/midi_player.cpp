/* Music player: the MIDI calls and the music's part of each sound chunk.
 *
 * The calls change the player's state with interrupts masked, which is
 * enough to keep the sound thread out: it runs only when the sound
 * interrupt or a play call wakes it. The sound thread renders the music
 * into the chunk it has just mixed from the PCM channels, event by event
 * at the exact frame each event falls on, and adds it to the PCM with
 * saturation.
 *
 * The chunk mixed last waits in its buffer until the hardware reaches it.
 * The player keeps a copy of that chunk's PCM part, so that a stop puts the
 * PCM alone back into the waiting buffer and the music is silent from the
 * next chunk the hardware plays. A pause lets the chunks already mixed play
 * out, so that the music goes on after it without a frame lost.
 */
#include <string.h>

#include "yxfw_os.h"
#include "yxfw_sound.h"
#include "yxmem.h"
#include "yxsound/midi_internal.h"
#include "yxsound/yxsound_internal.h"

namespace {

const uint32_t kNoLimit = 0xFFFFFFFFu;

struct MidiPlayer {
    MidiFont font;
    int has_font;
    int status;
    int played;
    int finishing;       /* the last song is over; its notes ring out */
    uint32_t song_frames; /* frames the current song has played */
    unsigned char* single;
    int repeat;          /* plays of the single song, 0 or less: for ever */
    unsigned char** list;
    int list_count, list_index;
    uint32_t rate;
    int stereo;
    MidiSong song;
    MidiSynth synth;
    int acc[2 * SNDMIXING_UNIT];
    short shadow[YXFW_SNDBUF_UNITS]; /* the PCM part of the chunk mixed last */
    short* shadow_of;                /* the buffer that chunk went into */
    int shadow_units;
};

MidiPlayer* s_player;

void clear_source() {
    ARMDisableInterrupt();
    _snd_srcexist = _snd_srcexist & ~_MIDI_SRC_EXIST;
    ARMEnableInterrupt();
}

/* With interrupts masked: the waiting buffer gets its PCM alone back. */
void unmix_waiting_buffer(MidiPlayer* p) {
    short* waiting = _sndmixedbuf[1 - _pcm_workidx];
    if (p->shadow_of && p->shadow_of == waiting)
        memcpy(waiting, p->shadow, (size_t)p->shadow_units * sizeof(short));
    p->shadow_of = nullptr;
}

/* With interrupts masked. */
void halt(MidiPlayer* p) {
    unmix_waiting_buffer(p);
    p->status = YXC_MIDISTATUS_READY;
    p->finishing = 0;
    for (MidiVoice& v : p->synth.voice) v.phase = ENV_OFF;
    _snd_srcexist = _snd_srcexist & ~_MIDI_SRC_EXIST;
}

bool open_song(MidiPlayer* p, unsigned char* src) {
    if (midi_song_open(&p->song, src, kNoLimit, p->rate) != 0) return false;
    midi_synth_reset_channels(&p->synth);
    p->song_frames = 0;
    return true;
}

/* The next song of the list (or the next play of the single song); false
   when there is none left. */
bool next_song(MidiPlayer* p) {
    if (p->list) {
        while (++p->list_index < p->list_count)
            if (open_song(p, p->list[p->list_index])) return true;
        return false;
    }
    /* A song that takes no time is not repeated: it would never let the
       chunk end. */
    if (p->song_frames == 0) return false;
    if (p->repeat > 0 && p->played >= p->repeat) return false;
    return open_song(p, p->single);
}

void song_ended(MidiPlayer* p) {
    ++p->played;
    if (next_song(p)) return;
    p->finishing = 1;
    midi_synth_release_all(&p->synth);
}

/* Renders FRAMES frames of music into acc, playing each event at its frame. */
void render(MidiPlayer* p, int frames) {
    const int width = p->stereo ? 2 : 1;
    int done = 0;
    while (done < frames) {
        int n = frames - done;
        if (!p->finishing) {
            while (!p->finishing && midi_song_frames_to_event(&p->song, n) == 0) {
                MidiEvent e = midi_song_take(&p->song);
                if (e.kind == MIDI_EV_END)
                    song_ended(p);
                else
                    midi_synth_event(&p->synth, &e);
            }
            if (!p->finishing) {
                n = midi_song_frames_to_event(&p->song, n);
                midi_song_advance(&p->song, n);
                p->song_frames += (uint32_t)n;
            }
        }
        midi_synth_render(&p->synth, p->acc + done * width, n, p->stereo);
        done += n;
    }
}

short saturate(int v) { return v > 32767 ? 32767 : v < -32768 ? -32768 : (short)v; }

/* Checks the calls share: a player with a font, and sound that can run. */
MidiPlayer* ready_player() {
    MidiPlayer* p = s_player;
    if (!p || !p->has_font || !_yx_sound_can_start()) return nullptr;
    return p;
}

/* With interrupts masked (unmasks): the music starts sounding. */
void start(MidiPlayer* p) {
    p->status = YXC_MIDISTATUS_BUSY;
    p->shadow_of = nullptr;
    if (!_yx_sound_wake(_MIDI_SRC_EXIST)) {
        ARMDisableInterrupt();
        p->status = YXC_MIDISTATUS_READY;
        ARMEnableInterrupt();
    }
}

void begin(MidiPlayer* p) {
    p->rate = (uint32_t)_yxpcm_env.real_sr;
    p->stereo = _yxpcm_env.sr & 1;
    midi_synth_reset(&p->synth, &p->font, p->rate);
    p->played = 0;
    p->finishing = 0;
}

/* The single song REPEAT times, or the COUNT songs of LIST once each. */
void play_songs(unsigned char* single, int repeat, unsigned char** list, int count) {
    MidiPlayer* p = ready_player();
    if (!p) return;
    ARMDisableInterrupt();
    halt(p);
    begin(p);
    p->single = single;
    p->repeat = repeat;
    p->list = list;
    p->list_count = count;
    p->list_index = -1;
    if (single ? !open_song(p, single) : !next_song(p)) {
        ARMEnableInterrupt();
        return;
    }
    start(p);
}

}  // namespace

int _yx_midi_mix(short* buf, int units) {
    MidiPlayer* p = s_player;
    if (!p || p->status != YXC_MIDISTATUS_BUSY) {
        if (p) p->shadow_of = nullptr;
        clear_source();
        return units;
    }
    const int total = SNDMIXING_UNIT * (p->stereo ? 2 : 1);
    memcpy(p->shadow, buf, (size_t)units * sizeof(short));
    memset(p->shadow + units, 0, (size_t)(total - units) * sizeof(short));
    p->shadow_units = total;
    p->shadow_of = buf;
    memset(p->acc, 0, (size_t)total * sizeof(int));
    render(p, SNDMIXING_UNIT);
    for (int i = 0; i < total; ++i) buf[i] = saturate(p->shadow[i] + (p->acc[i] >> 10));
    if (p->finishing && !midi_synth_active(&p->synth)) {
        ARMDisableInterrupt();
        p->status = YXC_MIDISTATUS_READY;
        p->finishing = 0;
        _snd_srcexist = _snd_srcexist & ~_MIDI_SRC_EXIST;
        ARMEnableInterrupt();
    }
    return total;
}

void _yx_midi_halt(void) {
    if (!s_player) return;
    ARMDisableInterrupt();
    halt(s_player);
    s_player->shadow_of = nullptr;
    ARMEnableInterrupt();
}

void _yx_midi_power_on(void) { s_player = nullptr; }

int YxMidiFontSet(unsigned char* gmf) {
    MidiFont font;
    if (midi_font_check(gmf, kNoLimit, &font) != 0) return YXC_EPCM_BAD_FONT;
    if (!s_player) {
        /* Taken once, outside the sound thread; the heap's lock unmasks. */
        s_player = (MidiPlayer*)yx_mem_func.zimalloc(sizeof(MidiPlayer));
        if (!s_player) return YXC_EPCM_NO_MEMORY;
    }
    ARMDisableInterrupt();
    halt(s_player);
    s_player->font = font;
    s_player->has_font = 1;
    ARMEnableInterrupt();
    return YXC_EPCM_OK;
}

void YxMidiPlay(unsigned char* midisrc, int repeatcount) {
    if (midisrc) play_songs(midisrc, repeatcount, nullptr, 0);
}

void YxMidiListPlay(unsigned char** srclist, int listcount) {
    if (srclist && listcount > 0) play_songs(nullptr, 0, srclist, listcount);
}

void YxMidiStop(void) {
    if (!s_player) return;
    ARMDisableInterrupt();
    halt(s_player);
    ARMEnableInterrupt();
}

void YxMidiPause(void) {
    MidiPlayer* p = s_player;
    if (!p) return;
    ARMDisableInterrupt();
    /* The sound thread lets go of the music at its next chunk. */
    if (p->status == YXC_MIDISTATUS_BUSY) p->status = YXC_MIDISTATUS_PAUSED;
    ARMEnableInterrupt();
}

void YxMidiReplay(void) {
    MidiPlayer* p = ready_player();
    if (!p) return;
    ARMDisableInterrupt();
    if (p->status != YXC_MIDISTATUS_PAUSED) {
        ARMEnableInterrupt();
        return;
    }
    start(p);
}

int YxMidiStatusGet(int* played) {
    MidiPlayer* p = s_player;
    if (!p) return YXC_MIDISTATUS_READY;
    if (played) *played = p->played;
    return p->status;
}
