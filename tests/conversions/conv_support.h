// Fixtures of the conversion tests: a temporary folder per test, file
// helpers and the outside tools that make WAV and MP3 inputs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace conv {

using Bytes = std::vector<uint8_t>;

// A fresh folder, removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
};

Bytes read_bytes(const std::string& path);
std::string read_text(const std::string& path);
void write_bytes(const std::string& path, const Bytes& data);
bool exists(const std::string& path);

// Runs a shell command; true when it exits with 0.
bool run(const std::string& command);

// A canonical 44-byte-header PCM WAV around DATA.
Bytes make_wav(int channels, int rate, int bits, const Bytes& data, uint32_t data_size_field);
inline Bytes make_wav(int channels, int rate, int bits, const Bytes& data) {
    return make_wav(channels, rate, bits, data, static_cast<uint32_t>(data.size()));
}

// RIFF pieces for WAV files laid out as other programs write them: one
// chunk (odd sizes padded), a "fmt " body, and the whole RIFF WAVE file.
Bytes riff_chunk(const char* id, const Bytes& body);
Bytes fmt_body(int channels, int rate, int bits, uint16_t tag = 1);
Bytes riff_wave(const std::vector<Bytes>& chunks);

uint32_t le32(const Bytes& b, size_t at);
uint32_t le16(const Bytes& b, size_t at);

// Folder of the kit's sources (scripts).
std::string source_dir();

}  // namespace conv
