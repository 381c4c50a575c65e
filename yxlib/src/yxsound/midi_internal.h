/* Music player internals: the sound font reader, the song reader and the
 * synthesizer, shared by the player's calls, the sound thread and the tests.
 *
 * Nothing here allocates: the player's whole state is one block taken from
 * yx_mem_func when the first font is set, and the sound thread only works
 * inside it.
 */
#ifndef YXSOUND_MIDI_INTERNAL_H
#define YXSOUND_MIDI_INTERNAL_H

#include <stdint.h>

#include "yxconfig.h"
#include "yxsound.h"

/* ---- sound font (.gmf, the playing form) ---------------------------------- */

/* A font checked by midi_font_check: every offset in it lies inside its
   declared extent, so the player reads it without further checks. */
struct MidiFont {
    const unsigned char* base;
    uint32_t size;     /* bytes the font declares for itself */
    uint32_t rate;     /* sample rate of its samples */
    uint32_t presets;
    uint32_t table;    /* offset of the preset offset table */
};

/* What one key entry of a preset asks a voice to do. */
struct MidiKeyHit {
    const short* data;   /* the sample's 16-bit samples */
    uint32_t length;     /* in samples */
    uint32_t ratio;      /* pitch ratio, 16.16 */
    uint32_t delay, attack, attack_slope, hold, decay, decay_slope, release_slope;
};

/* 0 when the LIMIT bytes at GMF hold a whole playing-form font (written
   into *font), -1 otherwise. */
int midi_font_check(const unsigned char* gmf, uint32_t limit, MidiFont* font);

/* Offset of the preset for BANK:PROGRAM (the first layer's value is
   bank * 128 + program), falling back to program 0 of the bank, then to
   bank 0, then to the font's first preset; 0 when the font has none. */
uint32_t midi_font_preset(const MidiFont* font, int bank, int program);

/* The key entries of the preset at PRESET for KEY, at most MAX of them. */
int midi_font_keys(const MidiFont* font, uint32_t preset, int key, MidiKeyHit* hits, int max);

/* ---- songs (.sbg) -------------------------------------------------------------- */

enum MidiEventKind { MIDI_EV_CHANNEL, MIDI_EV_TEMPO, MIDI_EV_END };

struct MidiEvent {
    unsigned char kind;
    unsigned char status, d1, d2;
    uint32_t tempo; /* MIDI_EV_TEMPO: converted value (100 us) or us a quarter */
};

struct MidiTrack {
    const unsigned char* pos;
    const unsigned char* end;
    uint32_t next_tick; /* absolute tick of its next event */
    unsigned char running;
    unsigned char ended;
};

/* A song being read. Time runs in "wait units": each tick adds tick_unit,
   each output frame takes frame_unit, so both song forms and every tempo
   are exact at any output rate. */
struct MidiSong {
    unsigned char raw; /* a MIDI file rather than a converted stream */
    unsigned char ended;
    const unsigned char* pos; /* converted: next byte */
    const unsigned char* end;
    int tracks;
    uint32_t tick; /* raw: the tick of the last event given */
    uint32_t division;
    uint32_t rate;
    uint64_t tick_unit;
    uint64_t frame_unit;
    int64_t wait;      /* until the pending event */
    MidiEvent pending; /* the next event, due when wait <= 0 */
    MidiTrack track[YXCFG_MIDI_TRACKS];
};

/* Opens the song at SRC (either .sbg form, or a MIDI file as it is) for
   output at RATE Hz, reading no more than LIMIT bytes; 0 when it can be
   played, -1 otherwise. */
int midi_song_open(MidiSong* song, const unsigned char* src, uint32_t limit, uint32_t rate);

/* Frames until the pending event is due (0: now), capped at CAP. */
int midi_song_frames_to_event(const MidiSong* song, int cap);

/* Lets FRAMES frames of song time pass. */
void midi_song_advance(MidiSong* song, int frames);

/* Takes the pending event (the caller checked that it is due), reads the
   next one and applies tempo events to the clock. */
MidiEvent midi_song_take(MidiSong* song);

/* ---- synthesizer --------------------------------------------------------------- */

enum MidiEnvPhase { ENV_OFF, ENV_DELAY, ENV_ATTACK, ENV_HOLD, ENV_DECAY, ENV_SUSTAIN, ENV_RELEASE };

struct MidiVoice {
    const short* pos;  /* current sample */
    const short* end;  /* one past the last sample */
    uint32_t frac;     /* position between pos and pos + 1, 16 bits */
    uint32_t ratio;    /* step at the font's rate before pitch bend, 16.16 */
    uint32_t step;     /* step per output frame, 16.16 */
    int32_t env;       /* envelope level, 16.16 (1.0 is the sustain level) */
    uint32_t left;     /* samples left in the phase */
    uint32_t attack, attack_slope, hold, decay, decay_slope, release_slope;
    uint32_t age;
    uint16_t vel_gain; /* 0..4096 */
    unsigned char phase, chan, key, sustained;
};

struct MidiChannel {
    uint32_t preset;
    uint16_t bend;  /* 0..16383, 8192 centre */
    uint16_t gain;  /* volume and expression, 0..4096 */
    uint16_t pan_left, pan_right; /* 0..256 */
    unsigned char program, bank, volume, expression, pan, bend_range, sustain, rpn_msb, rpn_lsb;
};

/* Frames of the stereo render's centre sum. */
const int kCentreFrames = 96;

struct MidiSynth {
    MidiFont font;
    uint32_t out_rate;
    uint32_t rate_q16; /* font rate / output rate, 16.16 */
    uint32_t out_q16;  /* output rate / font rate, 16.16 */
    uint32_t clock;    /* note-on count, the voices' age */
    MidiChannel chan[16];
    MidiVoice voice[YXCFG_MIDI_VOICES];
    int centre[kCentreFrames]; /* voices panned to the centre, stereo output */
};

/* Sets the synthesizer up for FONT at output rate RATE: every voice off,
   every channel at its defaults. */
void midi_synth_reset(MidiSynth* s, const MidiFont* font, uint32_t rate);
/* Channels back to their defaults; sounding voices go on. */
void midi_synth_reset_channels(MidiSynth* s);
void midi_synth_event(MidiSynth* s, const MidiEvent* ev);
/* Every sounding voice goes into its release. */
void midi_synth_release_all(MidiSynth* s);
int midi_synth_active(const MidiSynth* s);
/* Adds FRAMES frames of every voice to ACC (one int per frame, or two,
   left then right, when STEREO); the sum is scaled by 1024. */
void midi_synth_render(MidiSynth* s, int* acc, int frames, int stereo);

/* ---- the player -------------------------------------------------------------- */

/* Adds the music to the chunk the sound thread has just mixed: BUF holds
   UNITS units of PCM (possibly 0); the result is the units the chunk now
   has (a whole chunk while music sounds). Clears _MIDI_SRC_EXIST when the
   music has finished. Runs in the sound thread. */
int _yx_midi_mix(short* buf, int units);
/* Stops the music at once (the output format is being changed). */
void _yx_midi_halt(void);
void _yx_midi_power_on(void);

#endif
