// Writer of the canonical 44-byte-header WAV file the --wav runner flag
// produces. Sizes are filled in when the file is closed. The sound side
// writes the silences between sounds too, so the file lasts as long as the
// machine time it covers.
#include "host_wav.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Writes sound as 16-bit PCM to one file at a time, keeping its state in the variables below.
// Opening writes a provisional header; the first layout or write call then fixes channels and
// rate, later units are converted to that channel count, and closing rewrites the header with the
// final byte count. A failed write does not stop the run: the first error is remembered and
// reported at close.
FILE* s_file = nullptr;
std::string s_path;
bool s_failed = false;  // a write failed; s_errno says why
int s_errno = 0;
int s_channels = 0;  // 0 until the first frames fix the layout
int s_rate = 0;
uint32_t s_data_bytes = 0;

// Remembers the first failure: later ones follow from it.
void write_failed() {
    if (s_failed) return;
    s_failed = true;
    s_errno = errno;
}

void put16(unsigned char* p, unsigned v) {
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
}

void put32(unsigned char* p, uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

void write_header() {
    // Until a layout is fixed the header says mono at 22050. For stereo at 22050 the byte rate is
    // 22050 * 2 * 2 = 88200 and a frame takes 4 bytes. The write leaves the file position at byte
    // 44.
    int channels = s_channels ? s_channels : 1;
    int rate = s_rate ? s_rate : 22050;
    unsigned char h[44];
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, 36 + s_data_bytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1); /* PCM */
    put16(h + 22, (unsigned)channels);
    put32(h + 24, (uint32_t)rate);
    put32(h + 28, (uint32_t)(rate * channels * 2));
    put16(h + 32, (unsigned)(channels * 2));
    put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, s_data_bytes);
    if (std::fseek(s_file, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof h, s_file) != sizeof h)
        write_failed();
}

void put_unit(unsigned char* p, int v) { put16(p, (unsigned)(v & 0xFFFF)); }

}  // namespace

bool yxhost_wav_open(const char* path) {
    if (s_file) yxhost_wav_close();
    s_file = std::fopen(path, "wb");
    if (!s_file) {
        std::fprintf(stderr, "yxrun: cannot write sound file '%s': %s\n", path, std::strerror(errno));
        return false;
    }
    s_path = path;
    s_failed = false;
    s_errno = 0;
    s_channels = 0;
    s_rate = 0;
    s_data_bytes = 0;
    write_header();
    return true;
}

void yxhost_wav_layout(int channels, int rate) {
    if (!s_file || s_channels || rate <= 0) return;
    s_channels = channels == 2 ? 2 : 1;
    s_rate = rate;
    write_header();
    std::fseek(s_file, 0, SEEK_END);
}

void yxhost_wav_silence(size_t frames) {
    static const short zeros[2 * 256] = {};
    // 1000 frames go out as 256, 256, 256 and 232. Silence written before any sound fixes the
    // layout too, at mono 22050, because it goes through yxhost_wav_write.
    const int channels = s_channels ? s_channels : 1;
    while (frames > 0) {
        size_t n = frames < 256 ? frames : 256;
        yxhost_wav_write(zeros, n, channels, s_rate ? s_rate : 22050);
        frames -= n;
    }
}

size_t yxhost_wav_frames(void) { return s_channels ? s_data_bytes / (2u * (unsigned)s_channels) : 0; }

void yxhost_wav_write(const short* units, size_t frames, int channels, int rate) {
    if (!s_file || frames == 0) return;
    yxhost_wav_layout(channels, rate);
    unsigned char out[2 * 2 * 256];
    size_t done = 0;
    while (done < frames) {
        size_t n = frames - done < 256 ? frames - done : 256;
        unsigned char* p = out;
        for (size_t i = 0; i < n; ++i) {
            const short* f = units + (done + i) * (size_t)channels;
            int left = f[0];
            int right = channels == 2 ? f[1] : f[0];
            if (s_channels == 2) {
                put_unit(p, left);
                put_unit(p + 2, right);
                p += 4;
            } else {
                // A mono source has left equal to right, so the mean is the unit itself. The sum
                // is taken in int and cannot overflow; 100 and 201 give 150.
                put_unit(p, (left + right) >> 1);
                p += 2;
            }
        }
        size_t bytes = (size_t)(p - out);
        if (std::fwrite(out, 1, bytes, s_file) != bytes) write_failed();
        s_data_bytes += (uint32_t)bytes;
        done += n;
    }
}

bool yxhost_wav_close(void) {
    if (!s_file) return true;
    write_header();
    // Buffered data may reach the file only here, so both the flush and the close are checked. The
    // handle is gone after fclose even when that fails.
    if (std::fflush(s_file) != 0) write_failed();
    if (std::fclose(s_file) != 0) write_failed();
    s_file = nullptr;
    if (!s_failed) return true;
    std::fprintf(stderr, "yxrun: cannot write sound file '%s': %s\n", s_path.c_str(), std::strerror(s_errno));
    return false;
}
