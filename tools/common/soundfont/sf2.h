// SoundFont 2 files (RIFF "sfbk"): the reader, and the build of the
// console's sound font from the presets picked out of one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/outcome.h"

namespace yx::soundfont {

inline constexpr const char* kMsgBadSf2 = "SoundFont 2 파일이 아니거나 손상되었습니다";
inline constexpr const char* kMsgNoPreset = "고른 프리셋이 SoundFont 2 파일에 없습니다";

// One zone as the player needs it: the instrument zone with its preset
// zone's generators added.
struct Sf2Zone {
    int key_low = 0, key_high = 127, vel_low = 0, vel_high = 127;
    int sample = -1;           // index into Sf2File::samples
    int root = -1;             // overriding root key, -1: the sample's
    int tune_cents = 0;        // coarse * 100 + fine
    int loop = 0;              // sample modes 1 and 3 loop
    int attenuation = 0;       // centibels
    int sustain = 0;           // centibels below the peak
    int delay = -12000, attack = -12000, hold = -12000, decay = -12000, release = -12000;  // timecents
    int start_ofs = 0, end_ofs = 0, loop_start_ofs = 0, loop_end_ofs = 0;
};

struct Sf2Preset {
    std::string name;
    int bank = 0, program = 0;
    std::vector<Sf2Zone> zones;
};

struct Sf2Sample {
    std::string name;
    uint32_t start = 0, end = 0, loop_start = 0, loop_end = 0, rate = 0;
    int root = 60, correction = 0, type = 1;
};

struct Sf2File {
    std::vector<int16_t> data;  // the "smpl" chunk
    std::vector<Sf2Sample> samples;
    std::vector<Sf2Preset> presets;
};

// Reads a whole SoundFont 2 file from memory; false for anything that is
// not one or is cut short (every index is checked).
bool read_sf2(const uint8_t* bytes, size_t n, Sf2File* out);
Outcome read_sf2_file(const std::string& path, Sf2File* out);

// "BANK:PROGRAM" into its two numbers.
bool parse_preset_choice(const std::string& text, int* bank, int* program);

// Builds PLAYING (".gmf") and the editing form beside it (".wgmf") from the
// presets of SF2 listed in CHOSEN (bank * 128 + program; empty: all), the
// samples resampled to 22050 Hz 16-bit, loops repeated to at least
// kLoopSeconds. The work file goes in the output's folder.
inline constexpr double kLoopSeconds = 1.0;
Outcome build_from_sf2(const Sf2File& sf2, const std::vector<int>& chosen, const std::string& playing);

// The editing form's name for a playing-form path (".gmf" becomes ".wgmf").
std::string editing_path_for(const std::string& playing);

}  // namespace yx::soundfont
