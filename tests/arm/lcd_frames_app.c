/* The same pictures on both processors: an 8-bit screen of every palette
   entry, shown through a palette of the program's own, faded out to black
   frame by frame, an asynchronous realize taking effect with a flip, then a
   16-bit screen of colour bands. Built for the PC and for the board; the
   frames of the two runs must be the same pixels. */
#include <stdio.h>

#include "yxlib.h"

static void bands8(YXDRAWSURFACE* s) {
    int i;
    for (i = 0; i < 256; ++i) YxRectFill(NULL, s, (i % 32) * 10, (i / 32) * 30, 10, 30, i);
}

static void bands16(YXDRAWSURFACE* s) {
    int i;
    for (i = 0; i < 32; ++i) {
        YxRectFill16(NULL, s, i * 10, 0, 10, 80, (unsigned short)(i << 11 | 1));
        YxRectFill16(NULL, s, i * 10, 80, 10, 80, (unsigned short)(i << 6));
        YxRectFill16(NULL, s, i * 10, 160, 10, 80, (unsigned short)(i << 1 | (i & 1)));
    }
}

void YxMain(void* arg) {
    YXDRAWSURFACE s8 = {0}, s16 = {0};
    YX_LOGPALENTRY entries[256];
    YX_HPALETTE pal;
    int i, frames = 0;
    (void)arg;
    s8.bpp = 8;
    s8.buf_w = s16.buf_w = YXC_LCD_WIDTH;
    s8.buf_h = s16.buf_h = YXC_LCD_HEIGHT;
    s16.bpp = 16;
    if (YxMemSurfaceGet(&s8) != YXC_DRAW_OK || YxMemSurfaceGet(&s16) != YXC_DRAW_OK) return;
    YxPaletteInit();
    for (i = 0; i < 256; ++i) {
        entries[i].peRed = (unsigned char)(255 - i);
        entries[i].peGreen = (unsigned char)(i * 7);
        entries[i].peBlue = (unsigned char)i;
        entries[i].peFlags = 0;
    }
    pal = YxPaletteCreateEx(256, entries);
    if (!pal) return;
    YxPaletteSelect(pal);
    YxPaletteRealize();
    bands8(&s8);
    YxSurfaceFlip(&s8);
    while (YxLcdFade(-3, NULL) != 0 && frames < 20) {
        YxSurfaceFlip(&s8);
        ++frames;
    }
    entries[0].peRed = entries[0].peGreen = entries[0].peBlue = 255;
    YxPaletteEntryChangeEx(0, 1, entries, YXC_PAL_ASYNC_REALIZE);
    YxSurfaceFlip(&s8);
    bands16(&s16);
    YxSurfaceFlip(&s16);
    printf("lcd_frames: %d fade frames\n", frames);
    YxPaletteDelete(pal);
    yx_mem_func.free(s8.o_buffer);
    yx_mem_func.free(s16.o_buffer);
}
