/* Internals of the text family: the font state set by yxfont, the
   composition of Korean characters and the layout shared by the 8-bit and
   16-bit text output. */
#ifndef YXFONT_INTERNAL_H
#define YXFONT_INTERNAL_H

#include "yxfont.h"
#include "yxfw_gfx.h"

YX_BEGIN_C

/* Current font, gaps in pixels; line height; bytes per glyph; resources. */
extern BGFONTINFO _g_font;
extern int _g_font_h;
extern int _korfont_size;
extern int _engfont_size;
extern unsigned char* _pt_font_kor;
extern unsigned char* _pt_font_eng;

static inline int _yx_is_break(unsigned char c) { return c == 0x0D || c == 0x0A; }

/* A two-byte character starts at p. A lead byte directly before the NUL is
   half a character: the text ends there, so nothing reads past the NUL. */
static inline int _yx_is_wide(const unsigned char* p) { return (p[0] & 0x80) != 0; }
static inline int _yx_is_half(const unsigned char* p) { return (p[0] & 0x80) && p[1] == 0; }

/* Glyph numbers (up to three: initial, vowel, final) of the Korean
   character b1 b2 in the Korean resource; returns how many. */
int _yx_kor_glyphs(unsigned char b1, unsigned char b2, int glyphs[3]);

/* What differs between the two depths of text output. */
typedef struct tag_yx_text_depth {
    void (*glyph_out)(_BGFONT* glyph);
    int bytes_per_pixel;
} _yx_text_depth;

/* Places and clips a w x h glyph cell at (x, y) and hands it to the glyph
   output. */
/* Positions are 64-bit: the pen of a long text may run far past the int
   range's ends without wrapping. */
void _getFontDrawPos(const _yx_text_depth* depth, YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds,
                     long long x, long long y, int w, int h, unsigned char* glyph, int color);
void _processEngChar(const _yx_text_depth* depth, YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds,
                     long long x, long long y, unsigned char v, int color);
void _processKorChar(const _yx_text_depth* depth, YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds,
                     long long x, long long y, unsigned char b1, unsigned char b2, int color);

void _yx_char_out(const _yx_text_depth* depth, YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int x,
                  int y, const unsigned char* sour, int color);
void _yx_text_out(const _yx_text_depth* depth, YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int x,
                  int y, const unsigned char* sour, int color);
void _yx_text_nout(const _yx_text_depth* depth, YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int x,
                   int y, const unsigned char* sour, int nStart, int nString, int color);

YX_END_C

#endif
