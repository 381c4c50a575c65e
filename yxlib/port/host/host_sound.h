// The virtual IIS sound hardware: plays the two mix buffers at the
// environment's rate on machine time and raises the sound interrupt each
// time a buffer has been played out.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Resets the hardware at boot (stopped, no environment, buffers silent) and
// the sound module to its state at program load.
void yxhost_sound_reset(void);

// Receives every frame the hardware plays, as it is played: `frames` frames
// of `channels` (1 or 2) interleaved signed 16-bit units at `rate` Hz.
typedef void (*yxhost_sound_sink)(const short* units, size_t frames, int channels, int rate,
                                  void* ctx);
// One sink besides the WAV file (null removes it); a window plays sound
// through it, tests record with it. Survives boots.
void yxhost_sound_set_sink(yxhost_sound_sink fn, void* ctx);

// What the hardware is doing, for tests.
int yxhost_sound_playing(void);      // 1 while a buffer is being played
int yxhost_sound_rate(void);         // real rate of the environment, 0 when none
uint64_t yxhost_sound_irqs(void);    // sound interrupts raised since boot

// The --wav runner flag: everything played goes to path as a WAV file.
bool yxhost_sound_wav_open(const char* path);
void yxhost_sound_wav_close(void);
