/* Text output on 16-bit surfaces: the ink is a 16-bit colour. */
#include "yxfont.h"
#include "yxfont/yxfont_internal.h"

// Forwards each call to the shared text routine of the same kind, handing it s_depth16, which
// pairs YxFontOut16 with 2.
YX_BEGIN_C

static const _yx_text_depth s_depth16 = {YxFontOut16, 2};

void YxCharOut16(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int x, int y, unsigned char* sour,
                 int color) {
    // Only the low 16 bits of the int colour are passed on: 0x12345 becomes 0x2345.
    _yx_char_out(&s_depth16, yxtag, ptyxds, x, y, sour, color & 0xffff);
}

void YxTextOut16(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int x, int y, unsigned char* sour,
                 int color) {
    _yx_text_out(&s_depth16, yxtag, ptyxds, x, y, sour, color & 0xffff);
}

void YxTextNOut16(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int x, int y, unsigned char* sour,
                  int nStart, int nString, int color) {
    _yx_text_nout(&s_depth16, yxtag, ptyxds, x, y, sour, nStart, nString, color & 0xffff);
}

YX_END_C
