// PNG output of the host port (screenshots and frame capture) and the
// reader of expected screens, on libpng.
#include <errno.h>
#include <png.h>
#include <stdio.h>

#include <vector>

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

// Reads any PNG as 8-bit RGB (palette, grey and alpha converted, 16-bit
// channels cut to 8). Returns 0, or -1 for a file that is not a readable
// PNG or larger than 4096 x 4096.
int yxhost_png_read_rgb(const char* path, int* w, int* h, std::vector<unsigned char>& rgb) {
    FILE* f = fopen(path, "rb");
    if (!f) return -1;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        fclose(f);
        return -1;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        fclose(f);
        return -1;
    }
    png_init_io(png, f);
    png_set_user_limits(png, 4096, 4096);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_read_update_info(png, info);
    const int width = (int)png_get_image_width(png, info);
    const int height = (int)png_get_image_height(png, info);
    if (png_get_rowbytes(png, info) != (size_t)width * 3) png_error(png, "not RGB");
    rgb.assign((size_t)width * height * 3, 0);
    std::vector<png_bytep> rows((size_t)height);
    for (int y = 0; y < height; y++) rows[(size_t)y] = rgb.data() + (size_t)y * width * 3;
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(f);
    *w = width;
    *h = height;
    return 0;
}
