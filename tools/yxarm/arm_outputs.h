// What a run on the board leaves for yxarm to finish: the picture records
// become PNG files, the sound record a WAV file, the busy times between
// flips the per-frame figures.
#pragma once

#include <string>

// Each returns false after printing why on stderr (an output not written).
// A screenshot record left incomplete is passed over in silence (true)
// with `quiet_if_incomplete` (a run that failed).
bool yxarm_write_screenshot(const std::string& record, const std::string& png, bool quiet_if_incomplete);
bool yxarm_write_frames(const std::string& records, const std::string& dir);
bool yxarm_write_wav(const std::string& record, const std::string& wav);

// Prints the per-frame figures of the busy times in `stats` (microseconds
// of the board's clock at 32 ns an instruction, one a flip, the first
// from the start-up, then an end marker and the run's machine time) on
// stderr, with how fast the run went for `wall_s` seconds it took here.
void yxarm_print_figures(const std::string& stats, double wall_s);
