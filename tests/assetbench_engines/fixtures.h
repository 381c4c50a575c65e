// Fixtures of the engine tests: a scratch folder, pictures made by
// ImageMagick, and an independent reference of the column-word layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/frame_export.h"
#include "image/palette.h"

namespace fx {

// A fresh folder below the test's temporary directory, removed at exit.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

using Bytes = std::vector<std::uint8_t>;

Bytes read_file(const std::string& path);
void write_file(const std::string& path, const Bytes& data);
void write_text(const std::string& path, const std::string& text);

// Runs a shell command line (fixture making only); true on exit status 0.
bool run(const std::string& command);

// An RGB picture, written by ImageMagick as an uncompressed palette BMP
// with the 40-byte header ("BMP3") or the version 5 header ("BMP"), an
// 8-bit PCX ("PCX") or a 24-bit PCX ("PCX24"). Palette BMPs of up to 16
// colours come out in 4 bits, of up to 2 in 1 bit; "BMP24" is a 24-bit BMP.
struct Rgb {
    std::uint8_t r, g, b;
};
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // top row first
};
Picture pattern_picture(int width, int height, int colour_count);
bool make_picture(const Picture& pic, const std::string& kind, const std::string& path);

// A palette file of 768 bytes.
yx::Palette768 gray_palette();
void write_palette(const std::string& path, const yx::Palette768& pal);

// Nearest entry with the highest-index rule, computed the plain way.
std::uint8_t reference_nearest(const yx::Palette768& pal, Rgb c);

// Column words of the frames of an index picture (top row first), written
// the plain way: frames row by row, columns left first, rows bottom up.
Bytes reference_words(const std::vector<std::uint8_t>& indices, int width, int height,
                      const yx::FrameSettings& f);

// Little-endian reads.
std::uint32_t le32(const Bytes& b, std::size_t at);
std::uint16_t le16(const Bytes& b, std::size_t at);

}  // namespace fx
