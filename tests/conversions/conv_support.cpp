/*
 * Builds the inputs and reads the outputs of the conversion tests: a self-deleting folder,
 * whole-file reads and writes, and WAV files assembled byte by byte. make_wav writes a fixed
 * 44-byte header, while fmt_body, riff_chunk and riff_wave are combined in that order for other
 * layouts. The read and write helpers report no errors, so a test sees a failure as empty or
 * absent data.
 */
#include "conv_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace conv {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "yxconv-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs the string's own writable buffer.
    // Failure throws, as an empty dir_ would make path() point into the root folder.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
    dir_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(dir_, ec);
}

Bytes read_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::string read_text(const std::string& path) {
    Bytes b = read_bytes(path);
    return std::string(b.begin(), b.end());
}

void write_bytes(const std::string& path, const Bytes& data) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

bool exists(const std::string& path) { return std::filesystem::exists(path); }

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

uint32_t le32(const Bytes& b, size_t at) {
    // The caller must make sure that at + 3 is inside b. The cast keeps the top byte from being
    // shifted into the sign bit of an int.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint32_t le16(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8; }

Bytes make_wav(int channels, int rate, int bits, const Bytes& data, uint32_t data_size_field) {
    Bytes h;
    h.reserve(44 + data.size());
    auto s = [&](const char* t) {
        for (int i = 0; i < 4; ++i) h.push_back(static_cast<uint8_t>(t[i]));
    };
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) h.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](uint32_t v) {
        h.push_back(static_cast<uint8_t>(v));
        h.push_back(static_cast<uint8_t>(v >> 8));
    };
    uint32_t align = static_cast<uint32_t>(channels * bits / 8);
    s("RIFF");
    // 36 is the 44-byte header less its first 8 bytes. data_size_field may differ from
    // data.size(), which allows a header that disagrees with the data.
    u32(36 + data_size_field);
    s("WAVE");
    s("fmt ");
    u32(16);
    u16(1);
    u16(static_cast<uint32_t>(channels));
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate) * align);
    u16(align);
    u16(static_cast<uint32_t>(bits));
    s("data");
    u32(data_size_field);
    for (uint8_t b : data) h.push_back(b);
    return h;
}

namespace {
void put_le(Bytes& b, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
}  // namespace

Bytes riff_chunk(const char* id, const Bytes& body) {
    Bytes c(id, id + 4);
    put_le(c, static_cast<uint32_t>(body.size()), 4);
    c.insert(c.end(), body.begin(), body.end());
    // The pad byte is not counted in the size field: a 3-byte body is stored with size 3 and the
    // chunk fills 12 bytes.
    if (body.size() % 2) c.push_back(0);
    return c;
}

Bytes fmt_body(int channels, int rate, int bits, uint16_t tag) {
    Bytes f;
    uint32_t align = static_cast<uint32_t>(channels * bits / 8);
    put_le(f, tag, 2);
    put_le(f, static_cast<uint32_t>(channels), 2);
    put_le(f, static_cast<uint32_t>(rate), 4);
    put_le(f, static_cast<uint32_t>(rate) * align, 4);
    put_le(f, align, 2);
    put_le(f, static_cast<uint32_t>(bits), 2);
    return f;
}

Bytes riff_wave(const std::vector<Bytes>& chunks) {
    Bytes body{'W', 'A', 'V', 'E'};
    for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
    Bytes w{'R', 'I', 'F', 'F'};
    put_le(w, static_cast<uint32_t>(body.size()), 4);
    w.insert(w.end(), body.begin(), body.end());
    return w;
}

std::string source_dir() {
    const char* d = std::getenv("YX_SOURCE_DIR");
    return d ? d : YX_CONV_SOURCE_DIR;
}

}  // namespace conv
