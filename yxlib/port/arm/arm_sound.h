// The console's sound hardware on the board.
#pragma once

// The hardware at the start-up, and the run's sound record.
void yxarm_sound_init(void);
// Runs the sound interrupt when a transfer has played out.
void yxarm_sound_interrupts(void);
// Completes the run's sound file.
void yxarm_sound_at_exit(void);
