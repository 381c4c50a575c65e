// Fuzz target: any bytes read as a BMP and as a PCX picture, with the
// opening checks, the loads and an in-memory export of what loaded.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "image/bmp_image.h"
#include "scratch_file.h"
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

// A folder for the nearest-colour exports, with a grey standard palette;
// removed at exit (plain arrays: they outlive every destructor).
char g_scratch[4096], g_palette[4096 + 16], g_target[4096 + 16];

void remove_scratch() {
    std::remove(g_palette);
    std::remove(g_target);
    rmdir(g_scratch);
}

void make_scratch() {
    static bool made = false;
    if (made) return;
    made = true;
    std::snprintf(g_scratch, sizeof g_scratch, "%s/picture-fuzz-XXXXXX", yxtest::scratch_dir().c_str());
    if (!mkdtemp(g_scratch)) std::abort();
    std::snprintf(g_palette, sizeof g_palette, "%s/std.act", g_scratch);
    std::snprintf(g_target, sizeof g_target, "%s/out.yxg", g_scratch);
    std::FILE* f = std::fopen(g_palette, "wb");
    if (!f) std::abort();
    for (int i = 0; i < 768; ++i) std::fputc(i / 3, f);
    std::fclose(f);
    std::atexit(remove_scratch);
}

// The export of pictures without an 8-bit palette (BMP of other depths,
// 24-bit PCX), each pixel as its nearest standard colour.
template <typename Picture>
void export_nearest(Picture& picture) {
    picture.set_frames(yx::FrameSettings::whole(picture.width(), picture.height()));
    make_scratch();
    picture.set_standard_palette(g_palette);
    picture.export_to(g_target, yx::OutputForm::Binary);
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

    yx::BmpImage any(path);
    any.accept_any_depth(true);
    if (any.load() && any.bit_count() != 8) export_nearest(any);

    yx::PcxImage pcx(path);
    pcx.check_8bit();
    if (pcx.load()) {
        yx::PixelRows rows = pcx.pixel_rows();
        if (rows.size < static_cast<std::size_t>(rows.stride) * rows.height) std::abort();
        if (!pcx.three_planes()) export_all(rows);
    }
    yx::PcxImage truecolour(path);
    truecolour.accept_truecolour(true);
    if (truecolour.header_ok() && truecolour.three_planes()) export_nearest(truecolour);
    return 0;
}
