/* Text output on 8-bit surfaces: the ink is a palette index. */
#include "yxfont.h"
#include "yxfont/yxfont_internal.h"

// Forwards each call to the same shared routines as the 16-bit functions, but with s_depth8, which
// pairs YxFontOut with 1.
YX_BEGIN_C

static const _yx_text_depth s_depth8 = {YxFontOut, 1};

void YxCharOut(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int x, int y, unsigned char* sour,
               unsigned char color) {
    // The unsigned char parameter already limits color to 0 to 255, so it needs no mask here.
    _yx_char_out(&s_depth8, yxtag, ptyxds, x, y, sour, color);
}

void YxTextOut(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int x, int y, unsigned char* sour,
               unsigned char color) {
    _yx_text_out(&s_depth8, yxtag, ptyxds, x, y, sour, color);
}

void YxTextNOut(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int x, int y, unsigned char* sour,
                int nStart, int nString, unsigned char color) {
    _yx_text_nout(&s_depth8, yxtag, ptyxds, x, y, sour, nStart, nString, color);
}

YX_END_C
