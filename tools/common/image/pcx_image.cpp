/*
 * Reads PCX pictures of one or three 8-bit planes into padded rows, bottom row first, and exports
 * them in the colours of the standard palette. The header is read at construction and supplies the
 * sizes that decoding relies on; load() then decodes the picture for display. Exporting reads
 * header and pixels from the file again, so it needs no earlier load(). One-plane pictures go
 * through a remap table built from their own palette, three-plane ones through a nearest-colour
 * search per pixel.
 */
#include "image/pcx_image.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "export/outcome.h"
#include "fileio/same_file.h"
#include "image/image_texts.h"
#include "image/pixel_remap.h"

namespace yx {

namespace {

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

constexpr int kHeaderSize = 128;
// One run byte yields at most 63 data bytes.
constexpr std::uint64_t kMaxRun = 0x3F;

// A read error ends the loop just as the end of the file does; decode() notices the missing bytes
// by its own length checks. Running out of memory is left to the caller, which still has to close
// the file.
std::vector<std::uint8_t> read_rest(std::FILE* f) {
    std::vector<std::uint8_t> data;
    std::uint8_t buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
    return data;
}

}  // namespace

PcxImage::PcxImage(std::string path) : path_(std::move(path)) { read_header(); }

bool PcxImage::fail(const std::string& text) {
    error_ = text;
    return false;
}

// Rows are padded to whole 32-bit words: a width of 5 gives 8 bytes with one plane and 16 with
// three (15 rounded up).
int PcxImage::stride() const {
    return three_planes() ? row_stride(3 * width_) : row_stride(width_);
}

PixelRows PcxImage::pixel_rows() const {
    return {rows_.data(), rows_.size(), width_, height_, stride()};
}

bool PcxImage::read_header() {
    header_ok_ = false;
    std::FILE* f = std::fopen(path_.c_str(), "rb");
    if (!f) return fail(image_text::kPcxCannotOpen);
    std::size_t got = std::fread(header_.data(), 1, header_.size(), f);
    std::fclose(f);
    if (got != header_.size()) return fail(image_text::kPcxShortHeader);
    if (header_[0] != 10 || header_[1] != 5) return fail(image_text::kNotPcx);
    planes_ = header_[65];
    if (planes_ != 1 && planes_ != 3) return fail(image_text::kPcxPlanes);
    // The corner coordinates are inclusive, so 0 to 319 is a width of 320. The subtraction is done
    // in int, so swapped corners give a value below 1 and are refused below.
    width_ = le16(&header_[8]) - le16(&header_[4]) + 1;
    height_ = le16(&header_[10]) - le16(&header_[6]) + 1;
    bytes_per_line_ = le16(&header_[66]);
    // Each row takes the first `width` bytes of its scan line, so a scan
    // line shorter than the picture would be read past.
    if (width_ < 1 || height_ < 1 || width_ > 0x7FFF || height_ > 0x7FFF ||
        bytes_per_line_ < width_)
        return fail(image_text::kPcxBadSize);
    header_ok_ = true;
    return true;
}

bool PcxImage::check_8bit() {
    // The error text is left alone here, so the reason read_header() gave stays visible.
    if (!header_ok_) return false;
    if (three_planes()) return fail(image_text::kNot8BitPcx);
    return true;
}

// Decodes the run-length stream into rows, bottom row first, and reads the
// palette of an 8-bit picture.
bool PcxImage::decode() {
    rows_.clear();
    display_.clear();
    loaded_ = false;
    std::FILE* f = std::fopen(path_.c_str(), "rb");
    if (!f) return fail(image_text::kPcxCannotOpen);
    std::vector<std::uint8_t> file;
    bool seek_ok = std::fseek(f, kHeaderSize, SEEK_SET) == 0;
    try {
        if (seek_ok) file = read_rest(f);
    } catch (const std::bad_alloc&) {
        std::fclose(f);
        return fail(image_text::kOutOfMemory);
    }
    std::fclose(f);

    // 64-bit arithmetic is needed: three planes of 65535 bytes by 32767 rows come to more than 6
    // thousand million bytes.
    const std::uint64_t line = static_cast<std::uint64_t>(planes_) * bytes_per_line_;
    const std::uint64_t expected = line * height_;
    // More data than the file could hold even in runs: it ends early.
    if (expected > file.size() * kMaxRun) return fail(image_text::kPcxEndsEarly);

    std::vector<std::uint8_t> data(expected);
    std::size_t in = 0, out = 0;
    while (out < expected) {
        if (in >= file.size()) return fail(image_text::kPcxEndsEarly);
        std::uint8_t b = file[in++];
        // Bytes below 0xC0 are literal pixels; others hold a run length in their low six bits, so
        // C3 07 yields 07 07 07. A run may cross scan line ends, since only the picture's end cuts
        // it.
        if (b < 0xC0) {
            data[out++] = b;
            continue;
        }
        if (in >= file.size()) return fail(image_text::kPcxEndsEarly);
        std::uint8_t value = file[in++];
        // A run that would pass the end of the picture is cut there.
        std::size_t run = b & 0x3F;
        if (run > expected - out) run = expected - out;
        std::memset(data.data() + out, value, run);
        out += run;
    }

    // The palette is looked for where the pixel data stopped. The index never passes the file's
    // end, so the subtraction cannot wrap.
    if (planes_ == 1) {
        // One marker byte (not checked), then 768 bytes of palette.
        if (file.size() - in < 1 + palette_.size()) return fail(image_text::kPcxNoPalette);
        std::memcpy(palette_.data(), file.data() + in + 1, palette_.size());
    }

    const int s = stride();
    rows_.assign(static_cast<std::size_t>(s) * height_, 0);
    for (int y = 0; y < height_; ++y) {
        const std::uint8_t* scan = data.data() + y * line;
        std::uint8_t* row = rows_.data() + static_cast<std::size_t>(height_ - 1 - y) * s;
        if (planes_ == 1) {
            std::memcpy(row, scan, width_);
            continue;
        }
        // Each scan line holds its planes one after another; they are interleaved into the blue,
        // green, red order the export reads.
        const std::uint8_t* red = scan;
        const std::uint8_t* green = scan + bytes_per_line_;
        const std::uint8_t* blue = scan + 2 * bytes_per_line_;
        for (int x = 0; x < width_; ++x) {
            row[3 * x] = blue[x];
            row[3 * x + 1] = green[x];
            row[3 * x + 2] = red[x];
        }
    }
    return true;
}

bool PcxImage::load() {
    error_.clear();
    if (!header_ok_ && !read_header()) return false;
    try {
        if (!decode()) return false;
    } catch (const std::bad_alloc&) {
        return fail(image_text::kOutOfMemory);
    }
    if (planes_ == 1) {
        display_.resize(256);
        for (int i = 0; i < 256; ++i)
            display_[i] = {palette_[i * 3], palette_[i * 3 + 1], palette_[i * 3 + 2]};
    }
    loaded_ = true;
    return true;
}

bool PcxImage::export_to(const std::string& target, OutputForm form, Progress* progress) {
    // The picture and the standard palette are both the export's inputs.
    if (same_file(path_, target) || same_file(palette_path_, target)) return fail(msg_target_is_source(target));
    if (!read_header()) return false;
    if (!(truecolour_ && three_planes()) && !check_8bit()) return false;
    try {
        if (!decode()) return false;
    } catch (const std::bad_alloc&) {
        return fail(image_text::kOutOfMemory);
    }
    loaded_ = true;
    Palette768 standard{};
    if (!load_standard_palette(palette_path_, standard)) return fail(kNoStandardPalette);
    if (three_planes()) {  // blue, green, red bytes per pixel
        auto colour_row = [&](int y) { return rows_.data() + static_cast<std::size_t>(y) * stride(); };
        return export_nearest(width_, height_, colour_row, 3, standard, target, form, frames_, progress, error_);
    }
    // Palette entries are three bytes, red first, hence the offsets 0, 1, 2.
    RemapTable remap = build_remap(standard, palette_.data(), 3, 0, 1, 2);
    return export_remapped(pixel_rows(), remap, target, form, frames_, progress, error_);
}

}  // namespace yx
