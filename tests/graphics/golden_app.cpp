// A console application for the golden screenshot test: two frames, the
// second a known text in a small synthetic font.
#include <cstring>

#include "yxlib.h"

namespace {

// 8 x 8 cells, one byte per column, bit 0 the bottom row.
unsigned char s_eng[256 * 8];
unsigned char s_kor[344 * 8];

void make_fonts() {
    std::memset(s_eng, 0, sizeof s_eng);
    std::memset(s_kor, 0, sizeof s_kor);
    std::memset(s_eng + 'X' * 8, 0xFF, 8);  // a full box
    s_eng['L' * 8] = 0xFF;                  // left column and bottom row
    for (int c = 1; c < 8; c++) s_eng['L' * 8 + c] = 0x01;
    for (int g = 0; g < 344; g++) {
        unsigned char* p = s_kor + g * 8;
        if (g < 152) std::memset(p, 0xFF, 4);    // initials: left half
        else if (g < 236) p[6] = 0xFF;           // vowels: column 6
        else std::memset(p, 0x01, 8);            // finals: bottom row
    }
}

}  // namespace

extern "C" void YxMain(void*) {
    make_fonts();
    BGFONTINFO f{8, 8, 8, 8, 0, 0};
    YxFontInit(&f);
    YxFontResSet(s_kor, s_eng);

    YX_PALETTEENTRY pal[3] = {0x0000, (YX_PALETTEENTRY)(20 << 11 | 10 << 6 | 5 << 1), 0x07c0};
    YxPaletteInit();
    YxPaletteEntryChange(0, 3, pal, YXC_PAL_SYNC_REALIZE);

    YXDRAWSURFACE s{};
    s.bpp = 8;
    s.buf_w = YXC_LCD_WIDTH;
    s.buf_h = YXC_LCD_HEIGHT;
    if (YxMemSurfaceGet(&s) != YXC_DRAW_OK) return;
    YxRectFill(nullptr, &s, 0, 0, YXC_LCD_WIDTH, YXC_LCD_HEIGHT, 0);
    YxRectFill(nullptr, &s, 0, 0, 5, 5, 2);
    YxSurfaceFlip(&s);

    YxRectFill(nullptr, &s, 0, 0, YXC_LCD_WIDTH, YXC_LCD_HEIGHT, 0);
    YxTextOut(nullptr, &s, 10, 20, (unsigned char*)"X\xB0\xA1L", 1);
    YxSurfaceFlip(&s);
    yx_mem_func.free(s.o_buffer);
}
