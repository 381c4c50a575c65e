#include "image/pixel_remap.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <memory>
#include <new>
#include <vector>

#include "image/image_texts.h"

namespace yx {

namespace {

// The nearest standard colour of many pixels, as nearest_colour() finds it
// (the least squared distance; of equal ones the highest index), without
// its 256 distances for each pixel. Two steps:
//  - a direct-mapped cache of the colours met, so a colour that comes
//    again costs one look-up;
//  - for a new colour, only the candidates of its cell: the colour cube
//    cut into 32 x 32 x 32 cells of 8 x 8 x 8 colours, a cell's candidates
//    being every palette colour whose least distance to the cell is at
//    most the smallest greatest distance any palette colour has to it.
//    The nearest colour of each point of the cell, ties included, is among
//    them (it is no farther than that colour). Cells are filled when first
//    met.
class NearestColours {
public:
    explicit NearestColours(const Palette768& palette) : palette_(palette) {
        cache_key_.fill(kEmpty);
        cell_first_.assign(kCells, kUnfilled);
    }

    std::uint8_t operator()(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        const std::uint32_t key = std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | b;
        const std::uint32_t slot = (key * 2654435761u) >> (32 - kCacheBits);
        if (cache_key_[slot] == key) return cache_index_[slot];
        const std::uint8_t index = search(r, g, b);
        cache_key_[slot] = key;
        cache_index_[slot] = index;
        return index;
    }

private:
    static constexpr int kCacheBits = 16;
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;  // no colour has this key
    static constexpr int kCellShift = 3;                  // 8 values a side
    static constexpr int kCellsPerSide = 256 >> kCellShift;
    static constexpr int kCells = kCellsPerSide * kCellsPerSide * kCellsPerSide;
    static constexpr std::int32_t kUnfilled = -1;

    static long square(long v) { return v * v; }
    long distance(int n, int r, int g, int b) const {
        return square(palette_[n * 3] - r) + square(palette_[n * 3 + 1] - g) + square(palette_[n * 3 + 2] - b);
    }

    std::uint8_t search(int r, int g, int b) {
        const int cell = ((r >> kCellShift) * kCellsPerSide + (g >> kCellShift)) * kCellsPerSide + (b >> kCellShift);
        if (cell_first_[cell] == kUnfilled) fill_cell(cell, r >> kCellShift, g >> kCellShift, b >> kCellShift);
        // Candidates are kept from the highest index down, as the plain
        // search visits them, so a tie keeps the first one met.
        const std::int32_t first = cell_first_[cell];
        const std::int32_t end = first + cell_count_[cell];
        long best_distance = 0x7FFFFFFF;
        int best = 255;
        for (std::int32_t i = first; i < end; ++i) {
            const int n = candidates_[static_cast<std::size_t>(i)];
            const long d = distance(n, r, g, b);
            if (d < best_distance) {
                best_distance = d;
                best = n;
            }
        }
        assert(best == nearest_colour(palette_, std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)));
        return static_cast<std::uint8_t>(best);
    }

    // Least and greatest squared distance of colour n to the cell whose
    // channels run from lo to lo + 7.
    void box_distances(int n, const int lo[3], long& least, long& greatest) const {
        least = greatest = 0;
        for (int c = 0; c < 3; ++c) {
            const int v = palette_[n * 3 + c], a = lo[c], z = lo[c] + (1 << kCellShift) - 1;
            least += v < a ? square(a - v) : v > z ? square(v - z) : 0;
            greatest += std::max(square(v - a), square(v - z));
        }
    }

    void fill_cell(int cell, int cr, int cg, int cb) {
        const int lo[3] = {cr << kCellShift, cg << kCellShift, cb << kCellShift};
        std::array<long, 256> least{};
        long bound = 0x7FFFFFFF;
        for (int n = 0; n < 256; ++n) {
            long greatest = 0;
            box_distances(n, lo, least[n], greatest);
            bound = std::min(bound, greatest);
        }
        cell_first_[cell] = static_cast<std::int32_t>(candidates_.size());
        for (int n = 255; n >= 0; --n)
            if (least[n] <= bound) candidates_.push_back(static_cast<std::uint8_t>(n));
        cell_count_[cell] = static_cast<std::uint16_t>(candidates_.size() - static_cast<std::size_t>(cell_first_[cell]));
    }

    const Palette768& palette_;
    std::array<std::uint32_t, 1 << kCacheBits> cache_key_;
    std::array<std::uint8_t, 1 << kCacheBits> cache_index_{};
    std::vector<std::int32_t> cell_first_;
    std::array<std::uint16_t, kCells> cell_count_{};
    std::vector<std::uint8_t> candidates_;
};

}  // namespace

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

bool export_nearest(int width, int height, const ColourRow& colour_row, int step, const Palette768& standard,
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
    std::unique_ptr<NearestColours> nearest;
    try {
        nearest = std::make_unique<NearestColours>(standard);
    } catch (const std::bad_alloc&) {
        error = image_text::kOutOfMemory;
        return false;
    }
    for (int y = 0; y < height; ++y) {
        std::uint8_t* out = rows.data() + static_cast<std::size_t>(y) * stride;
        const std::uint8_t* bgr = colour_row(y);
        for (int x = 0; x < width; ++x, bgr += step) out[x] = (*nearest)(bgr[2], bgr[1], bgr[0]);
    }
    PixelRows picked{rows.data(), rows.size(), width, height, stride};
    ExportResult r = write_image_file(target, form, picked, frames, progress);
    if (!r.ok) error = r.error;
    return r.ok;
}

}  // namespace yx
