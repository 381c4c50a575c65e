// Run-length encoded 8-bit BMP rows (compression 1, what ImageMagick writes
// for palette pictures by default) decoded into plain 8-bit rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace yx {

// Decodes DATA into height rows of row_stride(width) bytes, bottom row
// first as in the file. Pixels the encoding skips (delta, early end of
// line or bitmap) are 0. Runs reaching past a row's end or past the last
// row are cut, and the decoding ends where the data ends, so the result is
// always the whole picture.
std::vector<std::uint8_t> decode_rle8(const std::uint8_t* data, std::size_t n, int width, int height);

}  // namespace yx
