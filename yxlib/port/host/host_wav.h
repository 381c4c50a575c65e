// WAV file of everything the virtual sound hardware played: 16-bit signed
// PCM, little-endian, at the real rate of the first sound played.
#pragma once

#include <stddef.h>

// Creates path; false (message on stderr) when it cannot be written.
bool yxhost_wav_open(const char* path);

// Appends `frames` frames of `channels` interleaved units played at `rate`.
// The file takes the layout of the first frames written; frames in another
// layout are converted (mono to both sides, stereo to the mean of the two).
// A later rate change is not resampled.
void yxhost_wav_write(const short* units, size_t frames, int channels, int rate);

// Fixes the layout before any frame is written (the sound format set by
// the program's first YxPcmInit); later calls change nothing.
void yxhost_wav_layout(int channels, int rate);

// Appends `frames` frames of silence in the file's layout.
void yxhost_wav_silence(size_t frames);

// Frames written so far.
size_t yxhost_wav_frames(void);

// Completes the header and closes the file; false (message naming the file
// and the reason on stderr) when any write failed.
bool yxhost_wav_close(void);
