// Reader of 8-bit BMP pictures (the Windows 3 information header or one of
// its longer successors up to version 5, bottom-up rows, plain or
// run-length encoded) and their export to console image files.
//
// Header fields are checked against the bytes actually read: a picture
// whose rows would reach past its pixel data is refused, so nothing built
// from it reads outside its buffers.
#pragma once

#include <array>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "image/frame_export.h"
#include "image/palette.h"

namespace yx {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
};

class BmpImage {
public:
    BmpImage() = default;
    explicit BmpImage(std::string path) : path_(std::move(path)) {}

    void set_path(const std::string& path) { path_ = path; }
    const std::string& path() const { return path_; }

    // Also takes uncompressed pictures of 1, 4, 24 and 32 bits per pixel
    // (set before open_check() and load()). Their export maps each pixel to
    // the nearest colour of the standard palette, which for an 8-bit
    // picture is what the remap table does; their pixels(), pixel_rows()
    // and stride() are not 8-bit rows.
    void accept_any_depth(bool on) { any_depth_ = on; }

    // Reads the file header and the info block and requires 8 bits per
    // pixel (or another depth accept_any_depth() allows). False with the
    // error text set.
    bool open_check();
    // Reads headers and pixel rows and builds the display palette.
    bool load();
    // Remaps the loaded rows to the standard palette and writes the target.
    bool export_to(const std::string& target, OutputForm form, Progress* progress = nullptr);

    void set_frames(const FrameSettings& frames) { frames_ = frames; }
    void set_standard_palette(const std::string& path) { palette_path_ = path; }

    const std::string& error_text() const { return error_; }
    bool loaded() const { return loaded_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int bit_count() const { return bit_count_; }
    std::uint32_t file_size() const { return file_size_; }
    std::uint32_t pixel_offset() const { return pixel_offset_; }
    int colours_used() const { return colours_used_; }
    int stride() const { return row_stride(width_); }
    // Rows bottom row first, stride() bytes each, as in the file.
    const std::vector<std::uint8_t>& pixels() const { return rows_; }
    PixelRows pixel_rows() const;
    // Screen palette of the colour table (colours_used entries at most 256).
    const std::vector<Rgb>& display_palette() const { return display_; }
    // The 256-entry colour table (blue, green, red, reserved), zero-extended.
    const std::array<std::uint8_t, 1024>& colour_table() const { return table_; }

private:
    bool read_headers(std::FILE* f, long file_length);
    void read_core_table(const std::uint8_t* entries, std::size_t bytes);
    std::FILE* open_checked();
    bool fail(const std::string& text);
    void clear();
    bool export_nearest(const Palette768& standard, const std::string& target, OutputForm form,
                        Progress* progress);

    std::string path_;
    std::string error_;
    std::string palette_path_;
    FrameSettings frames_;
    std::uint32_t file_size_ = 0;
    std::uint32_t pixel_offset_ = 0;
    int width_ = 0;
    int height_ = 0;
    int bit_count_ = 0;
    int colours_used_ = 0;
    bool any_depth_ = false;
    bool run_length_ = false;  // 8-bit rows stored run-length encoded
    bool info_read_ = false;
    bool loaded_ = false;
    std::array<std::uint8_t, 1024> table_{};
    std::vector<std::uint8_t> rows_;
    std::vector<Rgb> display_;
};

}  // namespace yx
