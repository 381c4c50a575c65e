/* PCM sound: four mixing channels played by the sound thread (kernel slot
 * 0), and the music player, whose voices the same thread mixes in.
 *
 * Sample data is what the kit's sound exporter writes: 8-bit samples are
 * unsigned bytes (0x80 is silence), 16-bit samples are unsigned words
 * (0x8000 is silence) in the console's byte order. A channel plays one
 * stream of samples; the output format chosen with YxPcmInit decides whether
 * a sample is a byte or a word and at which rate the stream plays.
 *
 * Mixing arithmetic (the four mixing kernels of the firmware):
 *   - every sample is widened to a signed 16-bit value:
 *       8-bit  s:  (s - 128) * 256      (0x00 -> -32768, 0x80 -> 0, 0xFF -> 32512)
 *       16-bit w:  w - 32768            (0x0000 -> -32768, 0x8000 -> 0, 0xFFFF -> 32767)
 *   - the values of all channels that have a sample at a frame are added at
 *     full volume; a channel that has ended adds nothing;
 *   - the sum is clipped to -32768 .. 32767;
 *   - mono output writes one signed 16-bit unit per frame; stereo output
 *     writes two, left then right, both the clipped sum: a sample of a
 *     channel fills a whole stereo frame, so a stream plays at the same
 *     speed in either layout.
 * The mix buffers therefore always hold signed 16-bit units, whatever the
 * sample width. A repeating channel that ends inside a chunk goes on from
 * its first sample within the same chunk, so a loop has no gap.
 *
 * Music: a song (".sbg", from a MIDI file: `assetbench sound export
 * song.mid -o song.sbg`, or yx_add_sound) plays through a sound font
 * (".gmf", built from a SoundFont 2 file: `assetbench soundfont build
 * --sf2 f.sf2 -o font.gmf [--preset BANK:PROGRAM ...]`, or
 * yx_add_soundfont). Load both into memory (the .gmf at an even address),
 * then
 *     YxPcmInit(PCM_S22, PCM_16BIT);
 *     YxMidiFontSet(font);       (YXC_EPCM_OK when the font is usable)
 *     YxMidiPlay(song, 0);       (0: again and again until YxMidiStop)
 * The sound thread renders the voices at the output format's rate, event
 * by event at the frame each falls on, and adds them, saturating, to the
 * PCM channels' clipped sum; while no music plays, the PCM channels sound
 * exactly as described above. Each voice plays its font sample once, with
 * the envelope of its key entry: a font built from a SoundFont 2 file
 * repeats each looped sample to at least a second. The music's cost on the
 * console is about 12 instructions per voice and output frame: 16 voices
 * at 22050 Hz take under 15% of the processor.
 *
 * What the console does not play: ".smp" files (the sound utility's form
 * of an MP3 file, the MP3 behind its bit rate, sample rate and tag) are
 * for a program that brings its own MP3 decoder; the library decodes no
 * MP3 and no call of it plays an .smp. Sound effects are ".sef" samples
 * (YxPcmPlay of the samples from byte 8), music ".sbg" songs.
 */
#ifndef YXSOUND_H
#define YXSOUND_H

#include "yxtypes.h"

#include <stdint.h>

YX_BEGIN_C

/* Output formats. */
typedef unsigned char PCM_SR;
/* Output formats (the sr of YxPcmInit). A sample stream plays at the
   format's rate whatever it was recorded at: convert sounds to the game's
   rate when building them. */
#define PCM_M11 0 /* mono, 11025 Hz */
#define PCM_S11 1 /* stereo, 11025 Hz */
#define PCM_M22 2 /* mono, 22050 Hz */
#define PCM_S22 3 /* stereo, 22050 Hz */
#define PCM_M44 4 /* mono, 44100 Hz */
#define PCM_S44 5 /* stereo, 44100 Hz */

/* Sample widths (the bit_count of YxPcmInit). */
typedef unsigned char PCM_BIT;
#define PCM_8BIT 0 /* samples are unsigned bytes, 0x80 silence */
#define PCM_16BIT 1 /* samples are unsigned 16-bit words, 0x8000 silence */

#define MAX_PCMCHANNEL 4 /* channels that play at once */

/* One mixing channel. A sample is a byte for 8-bit output and a 16-bit unit
   for 16-bit output; the positions are byte addresses either way. */
typedef struct tagSNDMIXER {
    unsigned char* i_ptr; /* start of the sample data; null when free */
    unsigned char* c_ptr; /* current play position */
    int i_length;         /* total length in samples */
    int c_length;         /* samples left */
    int repeatflag;       /* non-zero: play again and again */
} SNDMIXER;

/* Result codes. */
#define YXC_EPCM_OK 0 /* done */
#define YXC_EPCM_FULL 1 /* all four channels are playing */
#define YXC_EPCM_NO_INIT 2 /* no successful YxPcmInit yet */
#define YXC_EPCM_BAD_FONT 3  /* YxMidiFontSet: not a playing-form sound font */
#define YXC_EPCM_NO_MEMORY 4 /* YxMidiFontSet: no memory for the player */

/* MIDI status (YxMidiStatusGet). */
#define YXC_MIDISTATUS_READY 0 /* nothing playing */
#define YXC_MIDISTATUS_BUSY 1 /* a song is playing */
#define YXC_MIDISTATUS_PAUSED 2 /* a song is paused */

/* Sets the output format (PCM_M11 .. PCM_S44, PCM_8BIT or PCM_16BIT); call
   it once before playing. Result the real sample rate in Hz (11025, 22050 or
   44100), 0 for an unknown code. Every call stops all sound and frees every
   channel; after a failed call the format of an earlier successful one
   stays in force (before any, sound stays uninitialised). On the PC a --wav
   capture starts at the first call. */
int YxPcmInit(PCM_SR sr, PCM_BIT bit_count);

/* Starts size bytes of samples at src (in the output format's width: size / 2
   samples for 16-bit output) on the first free channel; the call returns
   at once and the sound plays from the sound thread. A non-zero repeatflag
   plays it again and again until removed. The data must stay in place
   while it plays. Result YXC_EPCM_OK, YXC_EPCM_FULL when all four channels
   play, YXC_EPCM_NO_INIT before a successful YxPcmInit. */
int YxPcmPlay(unsigned short* src, int size, int repeatflag);
/* Stops every PCM channel at once and frees it; music that plays goes on. */
void YxPcmStop(void);
/* Stops every channel playing src (null is ignored); the others go on. */
void YxPcmRemove(unsigned short* src);
/* Stops every channel that is not playing p_src. */
void YxPcmOnlyKill(unsigned short* p_src);

/* Finds the first channel playing p_src (a null p_src finds the first free
   channel): its index and the address of its c_ptr field, result 1; else 0.
   On the console the address is a 32-bit unsigned. */
int YxPcmLock(unsigned short* p_src, int* idx_buf, uintptr_t* addr_of_playing_buf);
/* The format set by YxPcmInit: code, width and real rate (null pointers are
   skipped). Result YXC_EPCM_OK, or YXC_EPCM_NO_INIT before a successful
   YxPcmInit (nothing stored). */
int YxPcmEnvGet(PCM_SR* p_sr, PCM_BIT* p_bit_count, int* p_real_sr);

/* Music. Songs are ".sbg" files as the sound utility writes them (the
   converted event stream or the raw copy of a MIDI file, binary or the
   array of the text form) or a MIDI file (format 0 or 1) as it is. They
   play through the sound font set with YxMidiFontSet, at the format set
   with YxPcmInit, mixed under the PCM channels; both must be set first,
   else the play calls do nothing. Song and font stay the caller's memory
   and must stay in place while they play.
   The player sounds YXCFG_MIDI_VOICES voices (yxconfig.h) and follows note
   on and off, program and bank select (channel 10 plays bank 128), volume,
   expression, pan (stereo formats), pitch bend and its range, sustain and
   tempo. */

/* Sets the sound font the music plays with: GMF is a whole ".gmf" (the
   playing form of the sound-font builder) in memory, at an even address.
   A song that plays stops. Result YXC_EPCM_OK when the font is accepted,
   YXC_EPCM_BAD_FONT when GMF is not a consistent playing-form font (the
   player keeps the font it had), YXC_EPCM_NO_MEMORY when the player's
   state (a few KB, taken once) cannot be had. */
int YxMidiFontSet(unsigned char* gmf);
/* Plays a song repeatcount times (0 or less: until stopped), replacing
   what played before. */
void YxMidiPlay(unsigned char* midisrc, int repeatcount);
/* Plays listcount songs one after another, once each; a song that cannot
   be read is skipped. */
void YxMidiListPlay(unsigned char** srclist, int listcount);
/* Stops the music; it is silent from the next sound chunk on. */
void YxMidiStop(void);
/* Holds the music where it is: the chunks already mixed play out, then the
   music is silent and its voices wait. */
void YxMidiPause(void);
/* Lets paused music go on from where it was held. */
void YxMidiReplay(void);
/* YXC_MIDISTATUS_READY (nothing plays), _BUSY or _PAUSED; *played (when
   not null) is the number of songs, or plays of the song, finished since
   the last play call. The last song's notes ring out before the status
   becomes READY. */
int YxMidiStatusGet(int* played);

YX_END_C

#endif
