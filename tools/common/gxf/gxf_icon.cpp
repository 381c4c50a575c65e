/*
 * Loads a picture through the BMP or the PCX reader and answers size, pixel and palette queries
 * from whichever reader is held. load() starts from clear() and leaves one reader set on success
 * and neither on failure. The accessors therefore test the pointers instead of loaded_, and give 0
 * or empty results when nothing is loaded.
 */
#include "gxf/gxf_icon.h"

#include "image/image_texts.h"
#include "pathinfo/path_info.h"

namespace yx {

void GxfIcon::clear() {
    bmp_.reset();
    pcx_.reset();
    loaded_ = false;
    error_.clear();
}

bool GxfIcon::load(const std::string& path) {
    clear();
    // The suffix is compared without a dot, and other names go to the PCX reader.
    if (ends_with_ignore_case(path, "bmp")) {
        bmp_ = std::make_unique<BmpImage>(path);
        loaded_ = bmp_->load();
        if (!loaded_) error_ = bmp_->error_text();
    } else {
        pcx_ = std::make_unique<PcxImage>(path);
        loaded_ = pcx_->load();
        if (!loaded_) {
            error_ = pcx_->error_text();
        } else if (pcx_->three_planes()) {
            // The reader itself succeeded, so its result is taken back here and the cleanup below
            // drops the picture.
            loaded_ = false;
            error_ = image_text::kNot8BitPcx;
        }
    }
    if (!loaded_) {
        bmp_.reset();
        pcx_.reset();
    }
    return loaded_;
}

int GxfIcon::width() const { return bmp_ ? bmp_->width() : pcx_ ? pcx_->width() : 0; }
int GxfIcon::height() const { return bmp_ ? bmp_->height() : pcx_ ? pcx_->height() : 0; }

PixelRows GxfIcon::pixel_rows() const {
    return bmp_ ? bmp_->pixel_rows() : pcx_ ? pcx_->pixel_rows() : PixelRows{};
}

const std::vector<Rgb>& GxfIcon::display_palette() const {
    // Static, so the returned reference stays valid when no picture is loaded.
    static const std::vector<Rgb> none;
    return bmp_ ? bmp_->display_palette() : pcx_ ? pcx_->display_palette() : none;
}

}  // namespace yx
