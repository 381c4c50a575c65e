#include "sound/wav_layout.h"

#include <cstring>

#include "sound/sound_source.h"

namespace yx::sound {

namespace {

// The tail every extensible sub-format GUID shares; its first two bytes
// are the plain format tag (1 for PCM).
constexpr uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                   0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

size_t read_at(std::FILE* f, uint64_t offset, uint8_t* buf, size_t n) {
    if (offset > static_cast<uint64_t>(INT64_MAX) || fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0)
        return 0;
    return std::fread(buf, 1, n, f);
}

uint64_t length_of(std::FILE* f) {
    if (fseeko(f, 0, SEEK_END) != 0) return 0;
    off_t end = ftello(f);
    return end > 0 ? static_cast<uint64_t>(end) : 0;
}

// The fields of a "fmt " chunk body (missing bytes read as zeros).
void take_format(const uint8_t* b, size_t n, WavHeader& h) {
    uint8_t body[40] = {};
    std::memcpy(body, b, n < sizeof body ? n : sizeof body);
    h.format_tag = le16(body);
    h.channels = le16(body + 2);
    h.sample_rate = le32(body + 4);
    h.byte_rate = le32(body + 8);
    h.block_align = le16(body + 12);
    h.bits = le16(body + 14);
    h.pcm = h.format_tag == kWavFormatPcm;
    // Extensible: cbSize 22, valid bits, channel mask, then the sub-format
    // GUID; samples are stored in containers of `bits` bits as with PCM.
    if (h.format_tag == kWavFormatExtensible && n >= 40 && le16(body + 16) >= 22)
        h.pcm = le16(body + 24) == kWavFormatPcm && std::memcmp(body + 26, kGuidTail, sizeof kGuidTail) == 0;
    h.has_format = true;
}

}  // namespace

WavHeader read_wav_layout(std::FILE* f) {
    WavHeader h;
    const uint64_t length = length_of(f);
    h.file_size = length;
    uint8_t head[12];
    size_t n = read_at(f, 0, head, sizeof head);
    if (n < 12 || std::memcmp(head, "RIFF", 4) || std::memcmp(head + 8, "WAVE", 4)) return h;
    h.riff = true;
    h.riff_size = le32(head + 4);

    uint64_t at = 12;
    while (!(h.has_format && h.has_data)) {
        uint8_t chunk[8];
        if (read_at(f, at, chunk, sizeof chunk) < sizeof chunk) break;
        const uint32_t size = le32(chunk + 4);
        const uint64_t body = at + 8;
        if (!std::memcmp(chunk, "fmt ", 4) && !h.has_format) {
            uint8_t fmt[40];
            h.format_size = size;
            take_format(fmt, read_at(f, body, fmt, size < sizeof fmt ? size : sizeof fmt), h);
        } else if (!std::memcmp(chunk, "data", 4) && !h.has_data) {
            h.has_data = true;
            h.data_size = size;
            h.data_offset = body;
            const uint64_t in_file = length > body ? length - body : 0;
            h.data_available = in_file < size ? in_file : size;
        }
        at = body + size + (size & 1);
    }
    return h;
}

}  // namespace yx::sound
