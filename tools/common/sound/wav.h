// WAV inspection and the ".sef" export, over the chunks of the file
// (sound/wav_layout.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "export/out_file.h"
#include "export/outcome.h"
#include "export/progress.h"
#include "sound/medium.h"
#include "sound/wav_layout.h"

namespace yx::sound {

enum WavError { kWavOk = 0, kWavUnreadable, kWavNotRiff, kWavNotPcm, kWavBadFormat, kWavCannotCreate };

// The inspection of the sound utility: fills LINES with what the list shows
// (also the lines added before a failure).
Outcome inspect_wav(const std::string& path, std::vector<std::string>& lines);
// The export's refusal of a PCM file whose sample depth it does not
// convert (24 or 32 bits), for an inspection that must not call it good;
// success for anything else.
Outcome check_wav_depth(const std::string& path);
Outcome inspect_wav_bytes(const uint8_t* data, size_t n, std::vector<std::string>& lines);

inline constexpr const char* kMsgBadWav = "알 수 없는 형식의 WAV 파일입니다";

// Writes the samples of SRC (positioned at h.data_offset) into OUT: binary
// "sef " with the consumed byte count, or a word array named NAME whose
// declared length is the number of words written. A file that ends before
// the data size it declares gives the samples it holds, and says so in
// both counts. Returns the number of data bytes consumed.
uint32_t write_sef(FILE* src, const WavHeader& h, OutFile& out, Medium medium,
                   const std::string& name, Progress* progress);

// The whole WAV export. Bits per sample other than 8 and 16 fail before the
// target is created.
Outcome export_wav(const std::string& source, const std::string& target, OutForm form,
                   Medium medium, Progress* progress = nullptr);

}  // namespace yx::sound
