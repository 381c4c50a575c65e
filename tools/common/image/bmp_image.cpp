#include "image/bmp_image.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "export/outcome.h"
#include "fileio/same_file.h"
#include "image/bmp_rle.h"
#include "image/image_texts.h"
#include "image/pixel_remap.h"

namespace yx {

namespace {

std::uint32_t le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;  // OS/2 1.x: 16-bit sizes, 3-byte colour entries
constexpr std::uint32_t kInfoHeaderSize = 40;

// The information headers that begin with the 40-byte one: Windows 3, the
// two with colour masks, and versions 4 and 5 (colour space, profile).
// The fields read here are at the same places in all of them, and the
// colour table follows the header whatever its size.
bool known_info_header(std::uint32_t size) {
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

std::string header_size_text(std::uint32_t size) {
    return "BMP 정보 헤더의 크기(" + std::to_string(size) +
           "바이트)는 지원하지 않습니다 (12, 40, 52, 56, 108, 124바이트를 읽습니다)";
}

constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kAlphaBitFields = 6;

std::string compression_text(std::uint32_t compression, int bits) {
    static const char* const kNames[] = {"", "RLE8", "RLE4", "BI_BITFIELDS", "JPEG", "PNG", "BI_ALPHABITFIELDS"};
    const std::string name = compression < 7 ? kNames[compression] : "압축 방식 " + std::to_string(compression);
    return std::string(image_text::kBmpCompressed) + " (" + name + ", " + std::to_string(bits) + "비트)";
}

// Colour masks of a 32-bit picture that are the plain layout: blue in the
// lowest byte, then green, then red, the top byte unused or alpha.
bool standard_masks(const std::uint8_t* masks, bool with_alpha) {
    return le32(masks) == 0x00FF0000u && le32(masks + 4) == 0x0000FF00u && le32(masks + 8) == 0x000000FFu &&
           (!with_alpha || le32(masks + 12) == 0 || le32(masks + 12) == 0xFF000000u);
}
constexpr std::uint32_t kRunLength8 = 1;
constexpr std::uint64_t kMaxDecodedRows = 64u << 20;

// Depths accept_any_depth() adds to 8 bits.
bool other_depth(int bits) { return bits == 1 || bits == 4 || bits == 24 || bits == 32; }

// Bytes of one pixel row in the file: whole 32-bit words.
std::uint64_t file_row_bytes(int width, int bits) {
    return (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bits) + 31) / 32 * 4;
}

long file_length(std::FILE* f) {
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    long n = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    return n;
}

}  // namespace

bool BmpImage::fail(const std::string& text) {
    error_ = text;
    return false;
}

void BmpImage::clear() {
    rows_.clear();
    display_.clear();
    table_.fill(0);
    info_read_ = false;
    run_length_ = false;
    loaded_ = false;
    width_ = height_ = bit_count_ = colours_used_ = 0;
}

PixelRows BmpImage::pixel_rows() const {
    return {rows_.data(), rows_.size(), width_, height_, stride()};
}

// An OS/2 colour table: blue, green, red entries of three bytes, made the
// four-byte entries of the other headers; missing entries are zero.
void BmpImage::read_core_table(const std::uint8_t* entries, std::size_t bytes) {
    table_.fill(0);
    const std::size_t count = std::min<std::size_t>(bytes / 3, 256);
    for (std::size_t i = 0; i < count; ++i) std::memcpy(&table_[i * 4], entries + i * 3, 3);
}

// Reads and checks the file header and the info block, leaving the file at
// the pixel offset. Every field is checked against the file's real length
// before anything is allocated from it.
bool BmpImage::read_headers(std::FILE* f, long length) {
    std::uint8_t head[kFileHeaderSize];
    if (std::fread(head, 1, sizeof head, f) != sizeof head) return fail(image_text::kBmpReadError);
    if (le16(head) != 0x4D42) return fail(image_text::kNotBmp);
    file_size_ = le32(head + 2);
    pixel_offset_ = le32(head + 10);
    if (pixel_offset_ < kFileHeaderSize + kCoreHeaderSize || static_cast<long>(pixel_offset_) > length)
        return fail(image_text::kBmpReadError);
    // Several writers leave the size field 0: the file's length stands in.
    if (file_size_ == 0) file_size_ = static_cast<std::uint32_t>(length);

    std::vector<std::uint8_t> info(pixel_offset_ - kFileHeaderSize);
    if (std::fread(info.data(), 1, info.size(), f) != info.size())
        return fail(image_text::kBmpReadError);
    const std::uint32_t header_size = le32(info.data());
    const bool core = header_size == kCoreHeaderSize;
    if (!core && !known_info_header(header_size)) return fail(header_size_text(header_size));
    if (info.size() < header_size) return fail(image_text::kBmpReadError);
    std::int32_t w = core ? le16(info.data() + 4) : static_cast<std::int32_t>(le32(info.data() + 4));
    std::int32_t h = core ? le16(info.data() + 6) : static_cast<std::int32_t>(le32(info.data() + 8));
    if (h < 0) return fail(image_text::kBmpTopDown);
    // The exporter and the views take sizes as 16-bit values.
    if (w <= 0 || h == 0 || w > 0x7FFF || h > 0x7FFF) return fail(image_text::kBmpReadError);
    width_ = w;
    height_ = h;
    bit_count_ = le16(info.data() + (core ? 10 : 14));
    // Rows of other depths would be read as 8-bit pixels: refuse them
    // before their row sizes are measured as 8-bit rows.
    if (bit_count_ != 8 && !(any_depth_ && other_depth(bit_count_))) return fail(image_text::kNot8BitBmp);
    // Run-length rows are decoded for 8 bits; 32-bit pixels under colour
    // masks of the plain layout are plain pixels (ImageMagick's default);
    // any other compression would be read as plain pixels: refuse it.
    const std::uint32_t compression = core ? 0 : le32(info.data() + 16);
    run_length_ = compression == kRunLength8 && bit_count_ == 8;
    std::size_t table_start = header_size;
    if (compression == kBitFields || compression == kAlphaBitFields) {
        // A 40-byte header is followed by the masks; longer ones hold them.
        const std::size_t mask_bytes = compression == kAlphaBitFields ? 16 : 12;
        const std::size_t masks_at = kInfoHeaderSize;
        if (header_size == kInfoHeaderSize) table_start += mask_bytes;
        if (info.size() < masks_at + mask_bytes) return fail(image_text::kBmpReadError);
        if (bit_count_ != 32 || !standard_masks(info.data() + masks_at, compression == kAlphaBitFields))
            return fail(compression_text(compression, bit_count_));
    } else if (compression != 0 && !run_length_) {
        return fail(compression_text(compression, bit_count_));
    }
    std::uint32_t used = core ? 0 : le32(info.data() + 32);
    colours_used_ = static_cast<int>(used > 256 ? 256 : used);

    if (core) {
        read_core_table(info.data() + header_size, info.size() - header_size);
    } else {
        // The colour table is always taken as 256 entries; a shorter table
        // is extended with zero entries.
        std::size_t table_bytes = info.size() - std::min(info.size(), table_start);
        if (table_bytes > table_.size()) table_bytes = table_.size();
        table_.fill(0);
        if (table_bytes) std::memcpy(table_.data(), info.data() + table_start, table_bytes);
    }
    // Pixel rows are the bytes from the pixel offset to the recorded file
    // size; they must be in the file and hold every row of pixels (encoded
    // rows hold what they hold).
    std::uint64_t rows_needed =
        run_length_ ? 0 : file_row_bytes(width_, bit_count_) * static_cast<std::uint64_t>(height_);
    // A few encoded bytes can stand for a huge picture: keep what they may
    // claim to what a workbench picture can be.
    if (run_length_ && static_cast<std::uint64_t>(row_stride(width_)) * height_ > kMaxDecodedRows)
        return fail(image_text::kBmpReadError);
    if (file_size_ < pixel_offset_ || static_cast<long>(file_size_) > length ||
        file_size_ - pixel_offset_ < rows_needed)
        return fail(image_text::kBmpReadError);
    info_read_ = true;
    return true;
}

// Opens the file and checks its headers and depth, leaving it at the pixel
// rows; null with the error text set on any failure.
std::FILE* BmpImage::open_checked() {
    std::FILE* f = std::fopen(path_.c_str(), "rb");
    if (!f) {
        const bool missing = errno == ENOENT;
        char text[1024];
        std::snprintf(text, sizeof text, image_text::kBmpCannotOpen, path_.c_str());
        fail(missing ? path_ + " \n" + image_text::kNotFound : text);
        return nullptr;
    }
    bool ok = read_headers(f, file_length(f));
    if (!ok) {
        std::fclose(f);
        return nullptr;
    }
    return f;
}

bool BmpImage::open_check() {
    clear();
    std::FILE* f = open_checked();
    if (!f) return false;
    std::fclose(f);
    return true;
}

bool BmpImage::load() {
    clear();
    error_.clear();
    std::FILE* f = open_checked();
    bool ok = f != nullptr;
    if (ok) {
        try {
            rows_.resize(file_size_ - pixel_offset_);
            ok = std::fread(rows_.data(), 1, rows_.size(), f) == rows_.size();
            if (!ok) fail(image_text::kBmpReadError);
            if (ok && run_length_) rows_ = decode_rle8(rows_.data(), rows_.size(), width_, height_);
        } catch (const std::bad_alloc&) {
            ok = fail(image_text::kBmpReadError);
        }
        std::fclose(f);
    }
    if (!ok) {
        std::string keep = error_;
        clear();
        error_ = keep;
        return false;
    }
    int count = colours_used_;
    if (count == 0) count = bit_count_ == 1 ? 2 : bit_count_ == 4 ? 16 : bit_count_ == 8 ? 256 : 0;
    display_.resize(count);
    for (int i = 0; i < count; ++i)
        display_[i] = {table_[i * 4 + 2], table_[i * 4 + 1], table_[i * 4]};
    loaded_ = true;
    return true;
}

bool BmpImage::export_to(const std::string& target, OutputForm form, Progress* progress) {
    if (!info_read_ || !loaded_) return fail(image_text::kNoBitmapInfo);
    // The picture and the standard palette are both the export's inputs.
    if (same_file(path_, target) || same_file(palette_path_, target)) return fail(msg_target_is_source(target));
    Palette768 standard{};
    if (!load_standard_palette(palette_path_, standard)) return fail(kNoStandardPalette);
    if (bit_count_ != 8) return export_nearest(standard, target, form, progress);
    RemapTable remap = build_remap(standard, table_.data(), 4, 2, 1, 0);
    return export_remapped(pixel_rows(), remap, target, form, frames_, progress, error_);
}

// Pictures of other depths: each pixel's colour, its own blue-green-red
// bytes for 24 and 32 bits, through the colour table for 1 and 4 (a row
// of table entries made for each row).
bool BmpImage::export_nearest(const Palette768& standard, const std::string& target, OutputForm form,
                              Progress* progress) {
    const std::size_t in_stride = static_cast<std::size_t>(file_row_bytes(width_, bit_count_));
    std::vector<std::uint8_t> expanded;
    if (bit_count_ < 24) expanded.resize(static_cast<std::size_t>(width_) * 4);
    auto colour_row = [&](int y) -> const std::uint8_t* {
        const std::uint8_t* in = rows_.data() + static_cast<std::size_t>(y) * in_stride;
        if (bit_count_ >= 24) return in;
        for (int x = 0; x < width_; ++x) {
            int index = bit_count_ == 1 ? (in[x / 8] >> (7 - x % 8)) & 1 : (in[x / 2] >> (x % 2 ? 0 : 4)) & 15;
            std::memcpy(&expanded[static_cast<std::size_t>(x) * 4], table_.data() + index * 4, 4);
        }
        return expanded.data();
    };
    const int step = bit_count_ >= 24 ? bit_count_ / 8 : 4;
    return yx::export_nearest(width_, height_, colour_row, step, standard, target, form, frames_, progress, error_);
}

}  // namespace yx
