// Column-word exporter: cuts a picture of 8-bit pixels into frames and
// writes them column by column, left column first, each column from its
// bottom row up, four pixels to a little-endian 32-bit word (the lowest row
// of the four in the lowest byte). The console's 8-bit surfaces use the same
// order, so a frame can be blitted as it was read from the file.
//
// Two output forms: binary (".yxg": "yxg ", N, then N bytes of words) and C
// source text declaring a `const unsigned int` array of the same words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "export/progress.h"

namespace yx {

enum class OutputForm { Text = 0, Binary = 1 };

// How a picture is cut into frames. Frames are taken row by row of the grid
// starting at (x_offset, y_offset); the first `total` of them are written.
struct FrameSettings {
    std::int16_t x_frames = 1;
    std::int16_t y_frames = 1;
    std::int16_t total = 1;
    std::int16_t x_offset = 0;
    std::int16_t y_offset = 0;
    std::int16_t frame_width = 0;
    std::int16_t frame_height = 0;

    // One frame covering a whole picture.
    static FrameSettings whole(int width, int height);
};

// A picture held in memory: rows bottom row first, `stride` bytes each
// (stride >= width), one byte per pixel.
struct PixelRows {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;  // bytes available at data
    int width = 0;
    int height = 0;
    int stride = 0;
};

inline constexpr int row_stride(int width) { return (width + 3) & ~3; }

class FrameExport {
public:
    // target: the target path; the text form's array name comes from it.
    FrameExport(std::string target, OutputForm form, int width, int height,
                const FrameSettings& frames);

    // Empty when the job fits the picture; otherwise the message that
    // refuses it. Sizes and counts below 1, a total above the grid, and
    // frames reaching outside the picture are refused before anything is
    // written, so the run never reads outside the pixel buffer.
    std::string check() const;

    // Appends the export to `out` (binary: the words only; text: the whole
    // text with CR LF line ends). Returns the number of column-word bytes
    // (4 per word, in both forms), or 0 when check() refuses the job or the
    // buffer is too small. progress may be null.
    std::size_t run(std::string& out, const PixelRows& pixels, Progress* progress) const;

    // File name without folder and without everything from its first '.',
    // made a C identifier (export/out_file.h).
    static std::string array_name(const std::string& target);

private:
    void write_text_head(std::string& out) const;

    std::string target_;
    OutputForm form_;
    int width_;
    int height_;
    FrameSettings frames_;
};

// Result of writing a whole image file.
struct ExportResult {
    bool ok = false;
    std::size_t bytes = 0;  // column-word bytes written
    std::string error;      // a refusing message; empty when the target could not be created
};

// Writes `target` in the given form: the binary header with N filled in
// after the data, or the text. Checks the job before the target is created.
ExportResult write_image_file(const std::string& target, OutputForm form, const PixelRows& pixels,
                              const FrameSettings& frames, Progress* progress);

}  // namespace yx
