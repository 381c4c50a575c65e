/* Firmware services of drawing, palettes and glyph output: the pixel loops
   the drawing and text calls hand their prepared records to.

   Coordinates in the records are buffer coordinates: a "line" is one
   logical column of the surface and a position inside a line counts from
   the bottom row upwards (see yxgraphic.h). Positions and widths are in
   pixels, line lengths (pitch, tgpitch) in bytes. */
#ifndef YXFW_GFX_H
#define YXFW_GFX_H

#include "yxgraphic.h"

YX_BEGIN_C

/* Clip record for _YxClipCheck / _YxClipCheck16. On entry dx, dy, width,
   height, sx, sy are the blit's logical arguments, sw and sh the source
   image's width and height, clip_* the clip rectangle (right and bottom
   exclusive), buf_h the surface height, flagflip 1 for a left-right
   mirrored blit. On return dx .. sy hold the clipped piece in buffer
   coordinates, sw the source line length in bytes and flag is non-zero when
   anything is left to draw. */
typedef struct tag_YXCLIP {
    int dx, dy, width, height;
    int sx, sy, sw, sh;
    int clip_l, clip_t, clip_r, clip_b;
    int buf_h;
    int flagflip;
    int flag;
} _YXCLIP;

/* Draw record of the blitters. dest line dy + j, positions dx .. dx +
   width - 1, for j below height. The source piece starts at line sy,
   position sx. The plain blitters copy position for position; the
   left-right ones take the source lines in reverse order (dest line dy + j
   from source line sy + height - 1 - j); the up-down ones reverse the
   positions inside a line (dest position dx + i from source position sx +
   width - 1 - i). The blitters round both line lengths up to a multiple of
   4 bytes, the line length of the memory layout, whatever is passed. */
typedef struct tag_YXDRAWINFO {
    unsigned char* dest_addr;
    int dx, dy, width, height;
    unsigned char* sour_addr;
    int sx, sy;
    int pitch;
    int tgpitch;
    int color;
} _YXDRAWINFO;

/* Glyph record of the glyph output: dest line dy + j, positions dx + i for
   i below width, j below height, get glyph column sy + j, bit sx + i
   counted from the bottom row. A glyph column is (srcpitch + 7) / 8 bytes,
   bit 0 of its first byte the bottom row. Set bits are painted foregnd. */
typedef struct tag_BGFONT {
    unsigned char* dest;
    int dx, dy, width, height;
    unsigned char* sour;
    int sx, sy;
    int srcpitch;
    int tgpitch;
    int foregnd;
} _BGFONT;

void _YxClipCheck(_YXCLIP* clip);
void _YxClipCheck16(_YXCLIP* clip);

void BgMakerBitBlt(_YXDRAWINFO* info);
void BgMakerLRBlt(_YXDRAWINFO* info);
void BgMakerUDBlt(_YXDRAWINFO* info);
void BgMakerTransBlt(_YXDRAWINFO* info);
void BgMakerTransLRBlt(_YXDRAWINFO* info);
void BgMakerTransUDBlt(_YXDRAWINFO* info);
void BgMakerFillColor(_YXDRAWINFO* info);

void BgMakerBitBlt16(_YXDRAWINFO* info);
void BgMakerLRBlt16(_YXDRAWINFO* info);
void BgMakerUDBlt16(_YXDRAWINFO* info);
void BgMakerTransBlt16(_YXDRAWINFO* info);
void BgMakerTransLRBlt16(_YXDRAWINFO* info);
void BgMakerTransUDBlt16(_YXDRAWINFO* info);
void BgMakerFillColor16(_YXDRAWINFO* info);

/* Ellipse outline around (cx, cy) with half axes a and b, clipped to the
   surface; 16-bit surfaces get a 16-bit colour. */
void BgMakerEllipse(YXDRAWSURFACE* ptyxds, int cx, int cy, int a, int b, int color);

void YxFontOut(_BGFONT* glyph);
void YxFontOut16(_BGFONT* glyph);

/* Palette memory: *p_lcd receives the LCD palette (what the panel shows),
   *p_log the logical palette (null when the firmware has none). */
void swi_pal_addr_get(YX_HPALETTE* p_lcd, YX_HPALETTE* p_log);
/* op 1: copy the logical palette into the LCD palette now; op 2: the same
   at the next frame. */
void swi_pal_oper(int op, int arg);

/* The display routines the start-up points YxSurfaceSet and YxSurfaceFlip
   at. */
void swi_lcd_surface_set(YXDRAWSURFACE* ptyxds);
void swi_lcd_surface_flip(YXDRAWSURFACE* ptyxds);

YX_END_C

#endif
