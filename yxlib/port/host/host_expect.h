// What a replay must end with: the screen and the sound a replay test
// expects (--expect-screen, --expect-wav), checked once the run is over.
#pragma once

// The screen the run must end on: a PNG of 320 x 240.
void yxhost_expect_screen(const char* png_path);

// The sound the run must have played: a WAV file as --wav writes it. The
// run's own file is written beside it as STEM.actual.wav (an at-exit
// action the caller registers with the other outputs). False when that
// file cannot be written.
bool yxhost_expect_wav(const char* wav_path);

// Compares the run with what it expects. On a difference the actual
// screen and a picture of the differing pixels are left beside the
// expected one (STEM.actual.png, STEM.diff.png), the actual sound as
// STEM.actual.wav, and the reason goes to stderr. With YX_UPDATE_EXPECTED=1
// in the environment the run's screen and sound become the expected ones.
// Returns the number of checks that failed.
int yxhost_expect_check(void);
