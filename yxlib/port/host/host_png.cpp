// PNG output of the host port (screenshots and frame capture), on libpng.
#include <errno.h>
#include <png.h>
#include <stdio.h>

#include "host_gfx.h"

extern "C" int yxhost_png_write_rgb(const char* path, int w, int h, const unsigned char* rgb) {
    FILE* f = fopen(path, "wb");
    if (!f) return -1;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        fclose(f);
        return -1;
    }
    // libpng reports errors by jumping back here; errno still says why the
    // write failed (a full disk, ENOSPC) when the caller reports it.
    if (setjmp(png_jmpbuf(png))) {
        const int e = errno;
        png_destroy_write_struct(&png, &info);
        fclose(f);
        errno = e;
        return -1;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, (png_uint_32)w, (png_uint_32)h, 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; y++) png_write_row(png, (png_const_bytep)(rgb + (size_t)y * w * 3));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return fclose(f) == 0 ? 0 : -1;
}
