/* Glyph composition and text layout shared by the 8-bit and 16-bit text
   output: a Hangul syllable is drawn as up to three letter-part glyphs,
   each from the set that fits the syllable's other parts. */
#include "yxfont.h"
#include "yxgraphic/yxgraphic_internal.h"
#include "yxfont/yxfont_internal.h"
#include "yxmem.h"

YX_BEGIN_C

/* Combination code of the character b1 b2, or 0 when it is not drawable. */
static unsigned kor_code(unsigned char b1, unsigned char b2) {
    if (b1 >= 0xB0 && b1 <= 0xC8) {
        /* No separate test of b2: a low second byte reaches into the
           previous row. */
        int n = (b1 - 0xB0) * 94 + (b2 - 0xA1);
        return n >= 0 && n < _KSUNISIZE ? HCodeTable[n] : 0;
    }
    if (b1 == 0xA4) {
        int n = b2 - 0xA1;
        return n >= 0 && n < _KSUNIEXSIZE ? HCodeTableEx[n] : 0;
    }
    return 0;
}

int _yx_kor_glyphs(unsigned char b1, unsigned char b2, int glyphs[3]) {
    unsigned code = kor_code(b1, b2);
    if (!code) return 0;
    int f = JasoTable[0][(code >> 10) & 31];
    int m = JasoTable[1][(code >> 5) & 31];
    int l = JasoTable[2][code & 31];
    int first_set = l ? FirstTb02[m] : FirstTb01[m];
    int mid_set = l ? MidTb02[f] : MidTb01[f];
    int n = 0;
    if (f) glyphs[n++] = first_set * _MAXJASO_FIRST + f - 1;
    if (m) glyphs[n++] = _PACKOFF_JM + mid_set * _MAXJASO_MID + m - 1;
    if (l) glyphs[n++] = _PACKOFF_JL + LastTb[m] * _MAXJASO_LAST + l - 1;
    return n;
}

void _getFontDrawPos(const _yx_text_depth* depth, YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds,
                     long long x, long long y, int w, int h, unsigned char* glyph, int color) {
    int l, t, r, b;
    _yx_clip_rect(yxtag, ptyxds, &l, &t, &r, &b);
    const int glyph_w = w, glyph_h = h;
    long long sx = 0, sy = 0;
    long long w64 = w, h64 = h;
    if (x < l) {
        sx = l - x;
        w64 -= sx;
        x = l;
    }
    if (y < t) {
        sy = t - y;
        h64 -= sy;
        y = t;
    }
    if (x + w64 > r) w64 = r - x;
    if (y + h64 > b) h64 = b - y;
    if (w64 > glyph_w - sx) w64 = glyph_w - sx;
    if (h64 > glyph_h - sy) h64 = glyph_h - sy;
    if (w64 <= 0 || h64 <= 0) return;
    /* What is left lies inside the surface and the glyph: int from here. */
    w = (int)w64;
    h = (int)h64;

    _BGFONT rec;
    rec.dest = ptyxds->ptbuffer;
    rec.dx = ptyxds->buf_h - (int)y - h;
    rec.dy = (int)x;
    rec.width = h;
    rec.height = w;
    rec.sour = glyph;
    rec.sx = glyph_h - (int)sy - h;
    rec.sy = (int)sx;
    rec.srcpitch = glyph_h;
    rec.tgpitch = _yx_line_bytes(ptyxds->buf_h, depth->bytes_per_pixel);
    rec.foregnd = color;
    depth->glyph_out(&rec);
}

void _processEngChar(const _yx_text_depth* depth, YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds,
                     long long x, long long y, unsigned char v, int color) {
    if (!_pt_font_eng) return;
    _getFontDrawPos(depth, yxtag, ptyxds, x, y, _g_font.eng_w, _g_font.eng_h,
                    _pt_font_eng + (long)v * _engfont_size, color);
}

void _processKorChar(const _yx_text_depth* depth, YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds,
                     long long x, long long y, unsigned char b1, unsigned char b2, int color) {
    if (!_pt_font_kor) return;
    int glyphs[3];
    int n = _yx_kor_glyphs(b1, b2, glyphs);
    for (int i = 0; i < n; i++)
        _getFontDrawPos(depth, yxtag, ptyxds, x, y, _g_font.kor_w, _g_font.kor_h,
                        _pt_font_kor + (long)glyphs[i] * _korfont_size, color);
}

/* Text of one depth is drawn only on a surface of that depth. */
static int drawable(const _yx_text_depth* depth, const YXDRAWSURFACE* s,
                    const unsigned char* text) {
    return s && s->ptbuffer && text && _yx_depth_matches(s, depth->bytes_per_pixel);
}

void _yx_char_out(const _yx_text_depth* depth, YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int x,
                  int y, const unsigned char* sour, int color) {
    if (!drawable(depth, ptyxds, sour)) return;
    /* Pen positions in 64 bits: a text far right of the surface walks on
       without wrapping round into it. */
    const long long kor_top = (long long)y + _g_font_h - _g_font.kor_h;
    const long long eng_top = (long long)y + _g_font_h - _g_font.eng_h;
    long long pen = (long long)x + _g_font.chargap;
    for (const unsigned char* p = sour; *p && !_yx_is_half(p);) {
        if (_yx_is_wide(p)) {
            _processKorChar(depth, yxtag, ptyxds, pen, kor_top, p[0], p[1], color);
            pen += (long long)_g_font.kor_w + _g_font.chargap;
            p += 2;
        } else {
            _processEngChar(depth, yxtag, ptyxds, pen, eng_top, *p, color);
            pen += (long long)_g_font.eng_w + _g_font.chargap;
            p++;
        }
    }
}

/* Pen and line tops of the laid-out output. */
typedef struct tag_text_pen {
    long long x, line_start;
    long long kor_top, eng_top;
    long long right, bottom;
} _text_pen;

/* Moves to the next line; false when it would start below the bottom. */
static bool new_line(_text_pen* pen) {
    const long long step = (long long)_g_font.linegap + _g_font_h;
    pen->x = pen->line_start;
    pen->kor_top += step;
    pen->eng_top += step;
    return pen->kor_top <= pen->bottom && pen->eng_top <= pen->bottom;
}

void _yx_text_out(const _yx_text_depth* depth, YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int x,
                  int y, const unsigned char* sour, int color) {
    if (!drawable(depth, ptyxds, sour)) return;
    const long long gap = _g_font.chargap;
    _text_pen pen;
    pen.x = pen.line_start = x;
    pen.kor_top = (long long)y + _g_font_h - _g_font.kor_h;
    pen.eng_top = (long long)y + _g_font_h - _g_font.eng_h;
    pen.right = yxtag ? yxtag->clip_x + yxtag->clip_w : YXC_LCD_WIDTH;
    pen.bottom = yxtag ? yxtag->clip_y + yxtag->clip_h : YXC_LCD_HEIGHT;

    for (const unsigned char* p = sour; *p && !_yx_is_half(p);) {
        if (_yx_is_wide(p)) {
            if (pen.x + _g_font.kor_w + gap > pen.right && !new_line(&pen)) return;
            _processKorChar(depth, yxtag, ptyxds, pen.x, pen.kor_top, p[0], p[1], color);
            pen.x += _g_font.kor_w + gap;
            p += 2;
        } else if (_yx_is_break(*p)) {
            p += _yx_is_break(p[1]) ? 2 : 1;
            if (!new_line(&pen)) return;
        } else if (*p == 0x09) {
            pen.x += 4 * (_g_font.eng_w + gap);
            p++;
        } else {
            if (pen.x + _g_font.eng_w + gap > pen.right && !new_line(&pen)) return;
            _processEngChar(depth, yxtag, ptyxds, pen.x, pen.eng_top + 2, *p, color);
            pen.x += _g_font.eng_w + gap;
            p++;
        }
    }
}

/* The piece is copied so that it ends in a NUL. Without memory for the copy,
   or with a piece that starts past the end of the text, nothing is drawn. */
void _yx_text_nout(const _yx_text_depth* depth, YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int x,
                   int y, const unsigned char* sour, int nStart, int nString, int color) {
    if (!drawable(depth, ptyxds, sour) || nStart < 0 || nString < 0) return;
    for (int i = 0; i < nStart; i++)
        if (!sour[i]) return;
    unsigned char* copy = (unsigned char*)yx_mem_func.malloc((unsigned)nString + 1);
    if (!copy) return;
    yx_str_func.strncpy(copy, sour + nStart, (unsigned)nString);
    copy[nString] = 0;
    _yx_text_out(depth, yxtag, ptyxds, x, y, copy, color);
    yx_mem_func.free(copy);
}

YX_END_C
