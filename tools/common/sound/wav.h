// WAV inspection and the ".sef" export. The header is taken as the 44-byte
// canonical layout: "fmt " at 12, the data chunk at 36, samples from 44.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "export/out_file.h"
#include "export/outcome.h"
#include "export/progress.h"
#include "sound/medium.h"

namespace yx::sound {

struct WavHeader {
    uint32_t riff_size = 0;
    uint32_t format_size = 0;
    uint32_t format_tag = 0;
    uint32_t channels = 0;
    uint32_t sample_rate = 0;
    uint32_t byte_rate = 0;
    uint32_t block_align = 0;
    uint32_t bits = 0;
    uint32_t data_size = 0;
};

inline constexpr size_t kWavHeaderSize = 44;

// Fields of a 44-byte header (shorter input reads as zeros).
WavHeader parse_wav_header(const uint8_t* bytes, size_t n);

enum WavError { kWavOk = 0, kWavUnreadable, kWavNotRiff, kWavNotPcm, kWavBadFormat, kWavCannotCreate };

// The inspection of the sound utility: fills LINES with what the list shows
// (also the lines added before a failure).
Outcome inspect_wav(const std::string& path, std::vector<std::string>& lines);
Outcome inspect_wav_bytes(const uint8_t* data, size_t n, std::vector<std::string>& lines);

inline constexpr const char* kMsgBadWav = "알 수 없는 형식의 WAV 파일입니다";

// Writes the samples of SRC (positioned at byte 44) into OUT: binary "sef "
// with the consumed byte count, or a word array named NAME.
// Returns the number of data bytes consumed.
uint32_t write_sef(FILE* src, const WavHeader& h, OutFile& out, Medium medium,
                   const std::string& name, Progress* progress);

// The whole WAV export. Bits per sample other than 8 and 16 fail before the
// target is created.
Outcome export_wav(const std::string& source, const std::string& target, OutForm form,
                   Medium medium, Progress* progress = nullptr);

}  // namespace yx::sound
