/* Internals shared by the 8-bit and 16-bit drawing modules and the text
   output: clip rectangles, the depth-independent blit and fill drivers and
   the library's palette copies. */
#ifndef YXGRAPHIC_INTERNAL_H
#define YXGRAPHIC_INTERNAL_H

#include "yxfw_gfx.h"
#include "yxgraphic.h"

YX_BEGIN_C

/* The application's palette and the palette currently shown. */
extern unsigned int _yx_pal_sys[256];
extern unsigned int _yx_pal_reg[256];

/* Line length in bytes of a column of h pixels at the given depth. */
static inline int _yx_line_bytes(int h, int bytes_per_pixel) {
    return (h * bytes_per_pixel + 3) & ~3;
}

static inline int _yx_is16(const YXDRAWSURFACE* s) { return s->bpp == 16; }

/* A call of one depth on a surface of the other would walk lines of the
   wrong length: a 16-bit call on an 8-bit surface runs up to twice past the
   surface's bytes, an 8-bit call on a 16-bit one draws garbage. Both are
   refused. */
static inline int _yx_depth_matches(const YXDRAWSURFACE* s, int bytes_per_pixel) {
    return _yx_is16(s) == (bytes_per_pixel == 2);
}

/* Clamps a 64-bit coordinate into the int range; callers clip against the
   surface first, so a clamped value only ever lies outside it. */
static inline int _yx_clamp_int(long long v) {
    return v < -0x7fffffffLL - 1 ? (int)(-0x7fffffffLL - 1) : v > 0x7fffffffLL ? 0x7fffffff : (int)v;
}

/* Clip rectangle (right and bottom exclusive) from the tag, or the whole
   surface without a tag. A tag is further cut to the surface so that no
   drawing call writes outside the surface's memory. */
void _yx_clip_rect(const YXDRAWTAG* yxtag, const YXDRAWSURFACE* ptyxds, int* l, int* t, int* r,
                   int* b);

/* Fills a clip record for a plain (flagflip 0) or left-right (1) blit. */
void _clip_region_set(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int dx, int dy, int width,
                      int height, int sx, int sy, int imgw, int imgh, _YXCLIP* clip);
void _clip_region_set16(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int dx, int dy, int width,
                        int height, int sx, int sy, int imgw, int imgh, _YXCLIP* clip);

/* Clips a rectangle and turns it into buffer coordinates (dx position in a
   line, dy first line, dw positions, dh lines). */
void _clip_region_simple(YXDRAWTAG* yxtag, int* dx, int* dy, int* dw, int* dh, const int* bufw,
                         const int* bufh);
void _clip_region_simple16(YXDRAWTAG* yxtag, int* dx, int* dy, int* dw, int* dh, const int* bufw,
                           const int* bufh);

/* What a blit call hands to the depth-independent drivers. */
typedef struct tag_yx_blit_req {
    YXDRAWTAG* tag;
    YXDRAWSURFACE* surf;
    int dx, dy, width, height;
    unsigned char* src;
    int sx, sy, imgw, imgh;
    int color;
} _yx_blit_req;

static inline _yx_blit_req _yx_make_req(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int dx, int dy,
                                        int width, int height, unsigned char* src, int sx, int sy,
                                        int imgw, int imgh, int color) {
    _yx_blit_req req = {yxtag, ptyxds, dx, dy, width, height, src, sx, sy, imgw, imgh, color};
    return req;
}

/* Results a blit gives when nothing is left after clipping, and when it drew. */
typedef struct tag_yx_blit_results {
    int empty;
    int drawn;
} _yx_blit_results;

/* Plain, left-right and transparent blits: clip check in the firmware.
   tgpitch is what the draw record carries as the destination line. */
int _yx_blit_checked(const _yx_blit_req* req, int bytes_per_pixel, int flagflip,
                     void (*clip_check)(_YXCLIP*), void (*blitter)(_YXDRAWINFO*), int tgpitch,
                     _yx_blit_results res);

/* Up-down blits: clipped in the library. */
int _yx_blit_updown(const _yx_blit_req* req, int bytes_per_pixel, void (*blitter)(_YXDRAWINFO*),
                    _yx_blit_results res);

/* Rectangle fill at the given depth with the given fill service. The
   rectangle is taken in 64 bits so that no position or size in the int range
   (or the sums an outline forms from them) can wrap. */
int _yx_rect_fill(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, long long dx, long long dy,
                  long long width, long long height, int color, int bytes_per_pixel,
                  void (*filler)(_YXDRAWINFO*));

/* The four fills of a rectangle outline at the given depth. */
void _yx_rect_outline(YXDRAWSURFACE* ptyxds, int left, int top, int right, int bottom, int color,
                      int bytes_per_pixel, void (*filler)(_YXDRAWINFO*));

YX_END_C

#endif
