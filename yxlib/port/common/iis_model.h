// The console's IIS sound hardware as both ports model it: a reloading DMA
// channel that plays the two mix buffers at the environment's rate on the
// port's clock and raises the sound interrupt each time a buffer has
// played out (swi_iis_operate, swi_set_sndbuffer and _YxIsrSound are its
// firmware side).
#pragma once

#include <stddef.h>
#include <stdint.h>

// ---- What the port gives the model ------------------------------------------

// Machine time in nanoseconds.
uint64_t yxiis_now_ns(void);
// Calls yxiis_transfer_done once machine time reaches due_ns (an
// interrupt, IRQ masked); a new alarm replaces the one set.
void yxiis_alarm(uint64_t due_ns);
void yxiis_alarm_cancel(void);
// Receives every frame played, as it is played: `frames` frames of
// `channels` (1 or 2) interleaved signed 16-bit units at `rate` Hz.
void yxiis_played(const short* units, size_t frames, int channels, int rate);

// ---- What the model gives the port ------------------------------------------

// The alarm: the transfer has played out.
void yxiis_transfer_done(void);
// The hardware at boot (stopped, no environment, buffers silent) and the
// sound module as at program load.
void yxiis_reset(void);
// Stops a transfer; what was played of it goes to yxiis_played.
void yxiis_stop(void);
int yxiis_playing(void);    // 1 while a buffer is being played
int yxiis_rate(void);       // real rate of the environment, 0 when none
uint64_t yxiis_irqs(void);  // sound interrupts raised since boot
// The first environment set since boot (the program's first YxPcmInit):
// its machine time, channels and real rate. False while there is none.
bool yxiis_first_environment(uint64_t* at_ns, int* channels, int* rate);

// A time-true sound file starts at the first environment and holds the
// silences between sounds. For a file that has `have` frames, the frames
// of silence it needs so that its next frame stands at machine time t:
// none while it falls short by `slack` frames or less (a buffer's
// interrupt comes a little after its frames have played, which must not
// put silence into a sound). 0 as well before the first environment.
size_t yxiis_silence_due(uint64_t t, size_t have, size_t slack);
// The slack for frames as they are played.
#define YXIIS_SILENCE_SLACK 2
