// The panel's picture of a surface: logical order and colours, shared by the
// host's LCD and the ARM runner's screenshots and frames.
#include "lcd_picture.h"

#include <string.h>

namespace {

const int kW = YXLCD_W;
const int kH = YXLCD_H;

unsigned char widen5(unsigned v) { return (unsigned char)((v << 3) | (v >> 2)); }

}  // namespace

extern "C" {

unsigned int yxlcd_power_on_entry(int i) {
    int r = (i >> 5) * 31 / 7;
    int g = ((i >> 2) & 7) * 31 / 7;
    int b = (i & 3) * 31 / 3;
    return (unsigned)(r << 11 | g << 6 | b << 1 | 1);
}

void yxlcd_capture(const unsigned char* buffer, int buf_w, int buf_h, int bpp, unsigned short* frame) {
    memset(frame, 0, sizeof(unsigned short) * kW * kH);
    if (!buffer) return;
    int bytes = bpp == 16 ? 2 : 1;
    int line = (buf_h * bytes + 3) & ~3;
    int w = buf_w < kW ? buf_w : kW;
    int h = buf_h < kH ? buf_h : kH;
    for (int x = 0; x < w; x++) {
        const unsigned char* col = buffer + (long)x * line;
        for (int y = 0; y < h; y++) {
            int pos = buf_h - 1 - y;
            unsigned short v;
            if (bytes == 2)
                memcpy(&v, col + 2 * pos, 2);
            else
                v = col[pos];
            frame[y * kW + x] = v;
        }
    }
}

void yxlcd_frame_rgb(const unsigned short* frame, int is16, const unsigned int* lcd_pal, unsigned char* rgb) {
    for (int i = 0; i < kW * kH; i++) {
        unsigned v = frame[i];
        if (!is16) v = lcd_pal[v & 0xff];
        // Bit 0 is the panel's flag bit; it does not change the colour.
        rgb[i * 3 + 0] = widen5((v >> 11) & 31);
        rgb[i * 3 + 1] = widen5((v >> 6) & 31);
        rgb[i * 3 + 2] = widen5((v >> 1) & 31);
    }
}

}  // extern "C"
