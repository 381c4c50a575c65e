/*
 * Loads the standard palette and matches colours to it. build_remap() runs the nearest_colour()
 * search once for each of 256 source colours, so an export can look pixels up instead of searching
 * for each one.
 */
#include "image/palette.h"

#include <cstdio>

namespace yx {

bool load_standard_palette(const std::string& path, Palette768& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::size_t got = std::fread(out.data(), 1, out.size(), f);
    std::fclose(f);
    return got == out.size();
}

std::uint8_t nearest_colour(const Palette768& palette, std::uint8_t r, std::uint8_t g,
                            std::uint8_t b) {
    // Above the largest possible distance, 3 * 255 * 255 = 195075, so the first entry visited
    // always replaces it.
    long best_distance = 0x7FFFFFFF;
    int best = 255;
    for (int n = 255; n >= 0; --n) {
        long dr = palette[n * 3] - r;
        long dg = palette[n * 3 + 1] - g;
        long db = palette[n * 3 + 2] - b;
        long d = dr * dr + dg * dg + db * db;
        if (d == 0) return static_cast<std::uint8_t>(n);
        // The strict comparison keeps the higher index, visited earlier, on a tie.
        if (d < best_distance) {
            best_distance = d;
            best = n;
        }
    }
    return static_cast<std::uint8_t>(best);
}

RemapTable build_remap(const Palette768& palette, const std::uint8_t* colours, int entry_size,
                       int red, int green, int blue) {
    RemapTable table{};
    for (int i = 0; i < 256; ++i) {
        const std::uint8_t* e = colours + i * entry_size;
        table[i] = nearest_colour(palette, e[red], e[green], e[blue]);
    }
    return table;
}

}  // namespace yx
