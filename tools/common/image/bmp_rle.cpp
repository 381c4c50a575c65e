#include "image/bmp_rle.h"

#include "image/frame_export.h"

namespace yx {

std::vector<std::uint8_t> decode_rle8(const std::uint8_t* data, std::size_t n, int width, int height) {
    const std::size_t stride = static_cast<std::size_t>(row_stride(width));
    std::vector<std::uint8_t> rows(stride * static_cast<std::size_t>(height), 0);
    long x = 0, y = 0;
    auto put = [&](std::uint8_t v) {
        if (x < width && y < height) rows[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)] = v;
        ++x;
    };
    std::size_t i = 0;
    while (i + 1 < n && y < height) {
        const std::uint8_t count = data[i], value = data[i + 1];
        i += 2;
        if (count > 0) {  // a run of one index
            for (int k = 0; k < count; ++k) put(value);
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++y;
        } else if (value == 1) {  // end of bitmap
            break;
        } else if (value == 2) {  // move right and up
            if (i + 1 >= n) break;
            x += data[i];
            y += data[i + 1];
            i += 2;
        } else {  // `value` literal indices, padded to an even count
            for (int k = 0; k < value && i < n; ++k) put(data[i++]);
            if (value % 2) ++i;
        }
    }
    return rows;
}

}  // namespace yx
