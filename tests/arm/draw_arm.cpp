// Drawing into a memory surface on the processor: fills and blits land in
// the column layout of the console's surfaces.
#include "harness.h"
#include "yxgraphic.h"
#include "yxmem.h"

namespace {

int line_bytes(int h) { return (h + 3) & ~3; }

unsigned char pixel(const YXDRAWSURFACE& s, int x, int y) {
    return s.ptbuffer[x * line_bytes(s.buf_h) + (s.buf_h - 1 - y)];
}

}  // namespace

ARM_TEST(fill_and_blit_in_column_layout) {
    YXDRAWSURFACE s{};
    s.bpp = 8;
    s.buf_w = 10;
    s.buf_h = 6;
    CHECK_EQ(YxMemSurfaceGet(&s), YXC_DRAW_OK);
    CHECK(((unsigned long)s.ptbuffer & 15) == 0);
    CHECK_EQ(YxRectFill(nullptr, &s, 0, 0, 10, 6, 0), YXC_DRAW_OK);
    CHECK_EQ(YxRectFill(nullptr, &s, 2, 1, 3, 2, 7), YXC_DRAW_OK);
    int sevens = 0;
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 6; ++y) sevens += pixel(s, x, y) == 7;
    CHECK_EQ(sevens, 6);
    CHECK_EQ(pixel(s, 2, 1), 7);
    CHECK_EQ(pixel(s, 4, 2), 7);
    CHECK_EQ(pixel(s, 5, 2), 0);

    // A 2 x 4 image, columns bottom row first, blitted at (6, 0).
    alignas(4) unsigned char img[2 * 4] = {1, 2, 3, 4, 5, 6, 7, 8};
    CHECK_EQ(YxBitBlt(nullptr, &s, 6, 0, 2, 4, img, 0, 0, 2, 4), 1);  // plain blits answer 1 when drawn
    CHECK_EQ(pixel(s, 6, 3), 1);  // bottom of the first column
    CHECK_EQ(pixel(s, 6, 0), 4);
    CHECK_EQ(pixel(s, 7, 0), 8);
    // Clipped at the right edge: only the part inside the surface is drawn.
    CHECK_EQ(YxBitBlt(nullptr, &s, 9, 0, 2, 4, img, 0, 0, 2, 4), 1);
    CHECK_EQ(pixel(s, 9, 3), 1);
    yx_mem_func.free(s.o_buffer);
}
