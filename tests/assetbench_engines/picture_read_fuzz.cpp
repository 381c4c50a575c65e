// Fuzz target: any bytes read as a BMP and as a PCX picture, with the
// opening checks, the loads and an in-memory export of what loaded.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "image/bmp_image.h"
#include "image/frame_export.h"
#include "image/pcx_image.h"

namespace {

// Exports the whole picture (8-bit rows only) in both forms; a loaded
// picture whose rows do not cover its size would be a reader fault.
void export_all(const yx::PixelRows& rows) {
    for (yx::OutputForm form : {yx::OutputForm::Binary, yx::OutputForm::Text}) {
        yx::FrameExport job("fuzz.txt", form, rows.width, rows.height,
                            yx::FrameSettings::whole(rows.width, rows.height));
        std::string out;
        std::size_t words = (static_cast<std::size_t>(rows.height) + 3) / 4 * rows.width * 4;
        if (job.check().empty() && job.run(out, rows, nullptr) != words) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const int fd = memfd_create("picture", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (fd < 0) std::abort();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();

    yx::BmpImage bmp(path);
    bmp.open_check();
    if (bmp.load()) {
        if (bmp.error_text().size()) std::abort();
        export_all(bmp.pixel_rows());
    }

    yx::PcxImage pcx(path);
    pcx.check_8bit();
    if (pcx.load()) {
        yx::PixelRows rows = pcx.pixel_rows();
        if (rows.size < static_cast<std::size_t>(rows.stride) * rows.height) std::abort();
        if (!pcx.three_planes()) export_all(rows);
    }
    return 0;
}
