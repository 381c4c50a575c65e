/*
 * Makes the inputs of the engine tests and computes expected results without calling engine
 * functions. A Picture in memory goes through a raw RGB file to ImageMagick's convert, which
 * writes the wanted format. The reference functions use plain loops and check no bounds, so
 * callers must pass frames that lie inside the picture.
 */
#include "fixtures.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fx {

ScratchDir::ScratchDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/yx_engines_XXXXXX";
    // mkdtemp() overwrites the X's in place, so it needs a writable, terminated copy. If it fails,
    // path_ is empty and the destructor removes nothing.
    std::vector<char> name(base.begin(), base.end());
    name.push_back('\0');
    path_ = mkdtemp(name.data()) ? name.data() : "";
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

Bytes read_file(const std::string& path) {
    // A file that can't be opened gives an empty result, which tests use as the sign that it is
    // missing.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const Bytes& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

void write_text(const std::string& path, const std::string& text) {
    write_file(path, Bytes(text.begin(), text.end()));
}

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

// Channel values wrap modulo 256; the multipliers are odd, so up to 256 colours stay distinct.
// colour_count must be at least 1, as it is the divisor below.
Picture pattern_picture(int width, int height, int colour_count) {
    std::vector<Rgb> colours;
    for (int i = 0; i < colour_count; ++i)
        colours.push_back({static_cast<std::uint8_t>(i * 37 + 11), static_cast<std::uint8_t>(i * 91 + 3),
                           static_cast<std::uint8_t>(i * 53 + 200)});
    Picture pic{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pic.pixels.push_back(colours[(x * 3 + y * 5) % colour_count]);
    return pic;
}

bool make_picture(const Picture& pic, const std::string& kind, const std::string& path) {
    // The raw file stays beside the picture until the folder is removed. Paths stand in single
    // quotes in the shell command, so they must not contain one.
    std::string raw = path + ".rgb";
    Bytes data;
    for (const Rgb& c : pic.pixels) data.insert(data.end(), {c.r, c.g, c.b});
    write_file(raw, data);
    std::string size = std::to_string(pic.width) + "x" + std::to_string(pic.height);
    std::string cmd = "convert -size " + size + " -depth 8 rgb:'" + raw + "' ";
    if (kind == "BMP3") cmd += "-type palette -compress none BMP3:'" + path + "'";
    else if (kind == "BMP") cmd += "-type palette -compress none BMP:'" + path + "'";  // version 5 header
    else if (kind == "BMP24") cmd += "-type truecolor BMP3:'" + path + "'";
    else if (kind == "PCX") cmd += "-type palette PCX:'" + path + "'";
    else cmd += "-type truecolor PCX:'" + path + "'";
    return run(cmd);
}

yx::Palette768 gray_palette() {
    yx::Palette768 p{};
    for (int i = 0; i < 256; ++i) p[i * 3] = p[i * 3 + 1] = p[i * 3 + 2] = static_cast<std::uint8_t>(i);
    return p;
}

void write_palette(const std::string& path, const yx::Palette768& pal) {
    write_file(path, Bytes(pal.begin(), pal.end()));
}

std::uint8_t reference_nearest(const yx::Palette768& pal, Rgb c) {
    // -1 means that no entry has been measured yet; a real distance can't be negative.
    long best = -1;
    int index = 0;
    for (int n = 0; n < 256; ++n) {
        long dr = pal[n * 3] - c.r, dg = pal[n * 3 + 1] - c.g, db = pal[n * 3 + 2] - c.b;
        long d = dr * dr + dg * dg + db * db;
        if (best < 0 || d <= best) {  // later (higher) entries win ties
            best = d;
            index = n;
        }
    }
    return static_cast<std::uint8_t>(index);
}

Bytes reference_words(const std::vector<std::uint8_t>& indices, int width, int /*height*/,
                      const yx::FrameSettings& f) {
    Bytes out;
    int done = 0;
    for (int gy = 0; gy < f.y_frames; ++gy) {
        for (int gx = 0; gx < f.x_frames; ++gx) {
            // Cells are counted across rows: with a 2 x 2 grid and total 3, the fourth cell
            // returns.
            if (done++ == f.total) return out;
            int left = f.x_offset + gx * f.frame_width;
            int top = f.y_offset + gy * f.frame_height;
            for (int c = 0; c < f.frame_width; ++c) {
                // Bottom row first, then zeros up to a multiple of 4: 5 rows give 8 bytes.
                std::vector<std::uint8_t> column;
                for (int y = top + f.frame_height - 1; y >= top; --y)
                    column.push_back(indices[y * width + left + c]);
                while (column.size() % 4) column.push_back(0);
                out.insert(out.end(), column.begin(), column.end());
            }
        }
    }
    return out;
}

std::uint32_t le32(const Bytes& b, std::size_t at) {
    // The top byte is made unsigned before the shift, since 128 or more shifted by 24 would not
    // fit in a signed int.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t le16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); }

}  // namespace fx
