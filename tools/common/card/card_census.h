// What the block layer finds on a virtual card image: chip identity,
// geometry and the census of a table build. The image is opened for
// reading only and never changed.
#pragma once

#include <cstddef>
#include <string>

#include "yxstdio/media_internal.h"

namespace yx::card {

struct ImageInfo {
    unsigned char maker_code = 0;
    unsigned char device_code = 0;
    int maker = -1;         // MI_* row
    int device = -1;        // DI_* row
    sDEV_INFO geometry{};   // the capacity's geometry row
    unsigned page_size = 0; // data bytes per page
    std::size_t file_size = 0;
    std::size_t chip_bytes = 0; // header plus every page of the chip
    sBLOCK_CENSUS census{};
};

// Storage result name ("ERR_ECC") of a result code.
const char* err_name(int code);

// Fills `info`; false with the reason in `error` when the image is missing,
// names an unknown chip, is shorter than its chip, or the build fails.
bool read_image_info(const std::string& path, ImageInfo& info, std::string& error);

}  // namespace yx::card
