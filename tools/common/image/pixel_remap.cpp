/*
 * Produces rows of standard-palette indices in a new buffer and hands them to write_image_file.
 * Rows that already hold palette indices go through a 256-entry table. Pixels known only by colour
 * are first matched to their nearest standard colour, then take the same path with a table that
 * changes nothing. The source rows are only read.
 */
#include "image/pixel_remap.h"

#include <new>
#include <vector>

#include "image/image_texts.h"

namespace yx {

bool export_remapped(const PixelRows& source, const RemapTable& remap, const std::string& target,
                     OutputForm form, const FrameSettings& frames, Progress* progress,
                     std::string& error) {
    std::vector<std::uint8_t> rows;
    try {
        // The cast comes before the multiplication so that the product is formed in size_t; two
        // ints could overflow on a large picture.
        rows.assign(static_cast<std::size_t>(source.stride) * source.height, 0);
    } catch (const std::bad_alloc&) {
        error = image_text::kOutOfMemory;
        return false;
    }
    // Only the first `width` bytes of each row are pixels; the padding
    // stays zero.
    for (int y = 0; y < source.height; ++y) {
        const std::uint8_t* in = source.data + static_cast<std::size_t>(y) * source.stride;
        std::uint8_t* out = rows.data() + static_cast<std::size_t>(y) * source.stride;
        for (int x = 0; x < source.width; ++x) out[x] = remap[in[x]];
    }
    PixelRows remapped{rows.data(), rows.size(), source.width, source.height, source.stride};
    ExportResult r = write_image_file(target, form, remapped, frames, progress);
    // On success error keeps whatever the caller had in it, so test the return value, not the
    // text.
    if (!r.ok) error = r.error;
    return r.ok;
}

bool export_nearest(int width, int height, const ColourAt& colour_at, const Palette768& standard,
                    const std::string& target, OutputForm form, const FrameSettings& frames,
                    Progress* progress, std::string& error) {
    const int stride = row_stride(width);
    std::vector<std::uint8_t> rows;
    try {
        rows.assign(static_cast<std::size_t>(stride) * height, 0);
    } catch (const std::bad_alloc&) {
        error = image_text::kOutOfMemory;
        return false;
    }
    for (int y = 0; y < height; ++y) {
        std::uint8_t* out = rows.data() + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* bgr = colour_at(x, y);
            // The bytes lie blue, green, red, while nearest_colour is given index 2 first, which
            // is red.
            out[x] = nearest_colour(standard, bgr[2], bgr[1], bgr[0]);
        }
    }
    RemapTable same{};
    for (int i = 0; i < 256; ++i) same[i] = static_cast<std::uint8_t>(i);
    PixelRows picked{rows.data(), rows.size(), width, height, stride};
    // This allocates a second buffer of the same size while rows is still alive.
    return export_remapped(picked, same, target, form, frames, progress, error);
}

}  // namespace yx
