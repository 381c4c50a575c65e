// The console's standard palette and nearest-colour remapping.
// A standard palette file is 768 bytes: 256 red, green, blue triples.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace yx {

using Palette768 = std::array<std::uint8_t, 768>;
using RemapTable = std::array<std::uint8_t, 256>;

// Reads the first 768 bytes of a palette file; false when it cannot be
// opened or is shorter.
bool load_standard_palette(const std::string& path, Palette768& out);

// Index of the nearest entry by squared distance. Entries are visited from
// 255 down, so among equally near entries the highest index wins and an
// exact match returns the highest exactly matching index.
std::uint8_t nearest_colour(const Palette768& palette, std::uint8_t r, std::uint8_t g,
                            std::uint8_t b);

// Remap table for 256 source colours laid out `entry_size` bytes apart with
// red, green and blue at the given offsets (BMP table: 4, 2, 1, 0;
// PCX palette: 3, 0, 1, 2).
RemapTable build_remap(const Palette768& palette, const std::uint8_t* colours, int entry_size,
                       int red, int green, int blue);

// Text shown when the standard palette cannot be read.
inline constexpr const char* kNoStandardPalette =
    "YX40 표준 팔레트 파일이 등록되지 않았거나\n지정된 경로에서 찾을 수 없습니다";

}  // namespace yx
