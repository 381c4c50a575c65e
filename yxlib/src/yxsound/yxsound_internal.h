/* Sound module state shared with the firmware port and the tests. */
#ifndef YXSOUND_INTERNAL_H
#define YXSOUND_INTERNAL_H

#include "yxsound.h"

YX_BEGIN_C

/* Output environment. */
typedef struct tag_YXPCM_ENV {
    int b_initialized;
    PCM_SR sr;
    PCM_BIT bit;
    int real_sr; /* the rate the hardware really uses */
} _YXPCM_ENV;

/* Bits of _snd_srcexist. */
#define _PCM_SRC_EXIST 0x01
#define _MIDI_SRC_EXIST 0x02 /* set while music is to be mixed */

/* Frames mixed per chunk. */
#define SNDMIXING_UNIT 96

typedef int (*YXPCM_MIXING_FUNC)(short* buf, SNDMIXER* ch, int frames);
typedef void (*YXPCM_FILL_FUNC)(SNDMIXER* ch, int bytes);

extern SNDMIXER _sndmixer[MAX_PCMCHANNEL];
extern _YXPCM_ENV _yxpcm_env;
extern volatile int _snd_srcexist;
extern short* _sndmixedbuf[2];
extern volatile int _pcm_workidx;
extern YXPCM_MIXING_FUNC _pcm_mixing_func;
extern YXPCM_FILL_FUNC _pcm_fill_src;

/* Length routines: a sample is a byte (8-bit) or two bytes (16-bit). */
void _fill_src8_buf(SNDMIXER* ch, int bytes);
void _fill_src16_buf(SNDMIXER* ch, int bytes);

void YxSoundThreadInit(void);
/* Starts the sound thread afresh; returns 0 when slot 0 has no stack and
   none can be had. */
int YxSoundThreadAct(void);

/* 1 when sound can start: a format is set and slot 0 has its stack (taken
   here if need be, so call it with interrupts unmasked). */
int _yx_sound_can_start(void);
/* With interrupts masked (unmasks them): SRC, one of the _SRC_EXIST bits,
   is to be mixed; a sound thread out of service starts afresh. 0 when it
   could not start. */
int _yx_sound_wake(int src);

/* Puts the module back in the state a freshly loaded program has; the host
   machine calls it on every boot. */
void _yx_sound_power_on(void);

YX_END_C

#endif
