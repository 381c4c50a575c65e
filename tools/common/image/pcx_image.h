// Reader of PCX pictures: 8-bit (one plane, 256-colour palette at the end)
// and 24-bit (three planes, for display only), and the export of 8-bit ones
// to console image files.
//
// The run-length decoder never writes past the expected data (a run that
// would cross its end is cut there) and stops with an error text when the
// file ends early.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "image/bmp_image.h"
#include "image/frame_export.h"
#include "image/palette.h"

namespace yx {

class PcxImage {
public:
    // Reads and checks the 128-byte header; header_ok() tells the outcome.
    explicit PcxImage(std::string path);

    bool header_ok() const { return header_ok_; }
    // Requires a one-plane (8-bit) picture.
    bool check_8bit();
    // Decodes the picture (8 or 24 bits), bottom row first, and builds the
    // display palette of an 8-bit picture.
    bool load();
    // Also exports 24-bit pictures, each pixel as its nearest standard colour.
    void accept_truecolour(bool on) { truecolour_ = on; }
    // 8-bit (or with accept_truecolour() 24-bit): decodes, remaps to the
    // standard palette, writes the target.
    bool export_to(const std::string& target, OutputForm form, Progress* progress = nullptr);

    void set_frames(const FrameSettings& frames) { frames_ = frames; }
    void set_standard_palette(const std::string& path) { palette_path_ = path; }

    const std::string& path() const { return path_; }
    const std::string& error_text() const { return error_; }
    bool loaded() const { return loaded_; }
    bool three_planes() const { return planes_ == 3; }
    int width() const { return width_; }
    int height() const { return height_; }
    int bytes_per_line() const { return bytes_per_line_; }
    int stride() const;
    const std::vector<std::uint8_t>& pixels() const { return rows_; }
    PixelRows pixel_rows() const;
    // 8-bit: 256 entries from the file's palette; 24-bit: none.
    const std::vector<Rgb>& display_palette() const { return display_; }
    const std::array<std::uint8_t, 768>& palette() const { return palette_; }

private:
    bool read_header();
    bool decode();
    bool fail(const std::string& text);

    std::string path_;
    std::string error_;
    std::string palette_path_;
    FrameSettings frames_;
    std::array<std::uint8_t, 128> header_{};
    bool header_ok_ = false;
    int planes_ = 0;
    int width_ = 0;
    int height_ = 0;
    int bytes_per_line_ = 0;
    bool loaded_ = false;
    bool truecolour_ = false;
    std::vector<std::uint8_t> rows_;
    std::array<std::uint8_t, 768> palette_{};
    std::vector<Rgb> display_;
};

}  // namespace yx
