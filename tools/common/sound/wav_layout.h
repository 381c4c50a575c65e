// Where the parts of a WAV file are. The file is read by its chunks: "fmt "
// and "data" wherever they are, every other chunk (LIST, fact, cue, JUNK,
// bext, ...) skipped, odd chunk sizes padded to even as RIFF requires. A
// plain 44-byte canonical header is just the case with "fmt " at 12 and
// "data" at 36.
#pragma once

#include <cstdint>
#include <cstdio>

namespace yx::sound {

struct WavHeader {
    uint32_t riff_size = 0;
    uint32_t format_size = 0;
    uint32_t format_tag = 0;  // of the "fmt " chunk; 0xFFFE for the extensible form
    uint32_t channels = 0;
    uint32_t sample_rate = 0;
    uint32_t byte_rate = 0;
    uint32_t block_align = 0;
    uint32_t bits = 0;
    uint32_t data_size = 0;  // as the "data" chunk declares it

    uint64_t file_size = 0;
    bool riff = false;        // "RIFF" at 0 and "WAVE" at 8
    bool has_format = false;  // a "fmt " chunk was met
    bool has_data = false;    // a "data" chunk was met
    bool pcm = false;         // format tag 1, or the extensible form with PCM inside
    uint64_t data_offset = 0;     // where the samples start
    uint64_t data_available = 0;  // data bytes the file really holds (at most data_size)
};

inline constexpr uint32_t kWavFormatPcm = 1;
inline constexpr uint32_t kWavFormatExtensible = 0xFFFE;

// Walks the chunks of F from its start; the file position is left anywhere.
WavHeader read_wav_layout(std::FILE* f);

}  // namespace yx::sound
