// The icon of a GXF file: a 32 x 32 picture of 8-bit palette indices read
// with the BMP or PCX reader (BMP when the path ends in "bmp", else PCX).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "image/bmp_image.h"
#include "image/pcx_image.h"

namespace yx {

inline constexpr int kGxfIconSize = 32;

class GxfIcon {
public:
    // Drops what was loaded and loads the picture. A 24-bit PCX is refused:
    // its pixels are not palette indices.
    bool load(const std::string& path);
    void clear();

    bool loaded() const { return loaded_; }
    const std::string& error_text() const { return error_; }
    int width() const;
    int height() const;
    bool is_32x32() const { return width() == kGxfIconSize && height() == kGxfIconSize; }
    PixelRows pixel_rows() const;
    const std::vector<Rgb>& display_palette() const;

private:
    std::unique_ptr<BmpImage> bmp_;
    std::unique_ptr<PcxImage> pcx_;
    bool loaded_ = false;
    std::string error_;
};

}  // namespace yx
