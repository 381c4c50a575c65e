/* Memory surfaces, the display hooks, and the clipping and record work that
   the 8-bit and 16-bit drawing calls share. The pixel loops themselves are
   the firmware's blitters. */
#include "yxgraphic.h"

#include "yxgraphic/yxgraphic_internal.h"
#include "yxmem.h"

YX_BEGIN_C

void (*YxSurfaceSet)(YXDRAWSURFACE* ptyxds) = nullptr;
// Starts null like the hook above, so it has to be assigned before it is called.
void (*YxSurfaceFlip)(YXDRAWSURFACE* ptyxds) = nullptr;

// Takes buf_w, buf_h and bpp as the caller has set them and fills in the two buffer pointers. On
// any error return both pointers keep their old values. The pixels are not cleared.
int YxMemSurfaceGet(YXDRAWSURFACE* ptyxds) {
    if (!ptyxds) return YXC_DRAW_ERR_UNKNOWN;
    if (ptyxds->buf_w < 0 || ptyxds->buf_h < 0) return YXC_DRAW_ERR_PARAM;
    // Any bpp other than 16 is stored as one byte per pixel.
    int bytes = ptyxds->bpp == 16 ? 2 : 1;
    /* Refuse sizes whose byte count does not fit the allocator's argument. */
    unsigned long long line = (unsigned long long)_yx_line_bytes(ptyxds->buf_h, bytes);
    // A line holds buf_h pixels, so there are buf_w lines. The 32 spare bytes leave room for the
    // alignment step below, which skips at most 15.
    unsigned long long total = line * (unsigned)ptyxds->buf_w + 32u;
    if (ptyxds->buf_h > 0x3fffffff || total > 0x7fffffffull) return YXC_DRAW_ERR_PARAM;

    unsigned char* block = (unsigned char*)yx_mem_func.malloc((unsigned)total);
    if (!block) return YXC_DRAW_ERR_OUTOFMEM;
    unsigned long addr = (unsigned long)block;
    // Rounds up to a multiple of 16: an address ending in 8 moves on by 8, and the outer mask
    // turns a full 16 into 0 for one already aligned.
    ptyxds->ptbuffer = block + ((16u - (addr & 15u)) & 15u);
    // The allocator's own address is kept as well, because ptbuffer may point past the start of
    // the block and cannot be used to free it.
    ptyxds->o_buffer = block;
    return YXC_DRAW_OK;
}

/* ---- Clip rectangles ---------------------------------------------------- */

void _yx_clip_rect(const YXDRAWTAG* yxtag, const YXDRAWSURFACE* ptyxds, int* l, int* t, int* r,
                   int* b) {
    *l = 0;
    *t = 0;
    *r = ptyxds->buf_w;
    *b = ptyxds->buf_h;
    if (!yxtag) return;
    // The tag can only shrink the surface bounds, never widen them. If the two do not overlap,
    // right may end up below left, or bottom below top; callers notice this as a size that is not
    // positive.
    if (yxtag->clip_x > *l) *l = yxtag->clip_x;
    if (yxtag->clip_y > *t) *t = yxtag->clip_y;
    // The far edges come from the tag's own origin, not the clamped one: clip_x -10 with clip_w 30
    // ends at 20, not 30. Right and bottom are exclusive.
    int tr = yxtag->clip_x + yxtag->clip_w;
    int tb = yxtag->clip_y + yxtag->clip_h;
    if (tr < *r) *r = tr;
    if (tb < *b) *b = tb;
}

void _clip_region_set(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int dx, int dy, int width,
                      int height, int sx, int sy, int imgw, int imgh, _YXCLIP* clip) {
    clip->dx = dx;
    clip->dy = dy;
    clip->width = width;
    clip->height = height;
    clip->sx = sx;
    clip->sy = sy;
    clip->sw = imgw;
    clip->sh = imgh;
    _yx_clip_rect(yxtag, ptyxds, &clip->clip_l, &clip->clip_t, &clip->clip_r, &clip->clip_b);
    clip->buf_h = ptyxds->buf_h;
    clip->flagflip = 0;
    // Nothing counts as visible yet: _yx_blit_checked draws only if its clip_check sets this flag.
    clip->flag = 0;
}

/* The clip record does not depend on the depth. */
void _clip_region_set16(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int dx, int dy, int width,
                        int height, int sx, int sy, int imgw, int imgh, _YXCLIP* clip) {
    _clip_region_set(yxtag, ptyxds, dx, dy, width, height, sx, sy, imgw, imgh, clip);
}

namespace {

/* A rectangle in 64 bits, clipped to a clip rectangle and turned into buffer
   coordinates; sizes left negative mean nothing is left. */
struct SimpleRect {
    long long dx, dy, dw, dh;
};

// Example: on a 100 x 80 surface without a tag, position (-5, 10) and size 20 x 30 clip to (0, 10)
// and 15 x 30. The result is dx 80 - 10 - 30 = 40, dy 0, dw 30, dh 15.
SimpleRect clip_simple(const YXDRAWTAG* yxtag, SimpleRect q, int bufw, int bufh) {
    YXDRAWSURFACE bounds{};
    bounds.buf_w = bufw;
    bounds.buf_h = bufh;
    int l, t, r, b;
    _yx_clip_rect(yxtag, &bounds, &l, &t, &r, &b);

    if (q.dx < l) {
        // The size shrinks before the origin moves, since the cut is measured from the old origin;
        // this keeps the far edge in place.
        q.dw -= l - q.dx;
        q.dx = l;
    }
    if (q.dy < t) {
        q.dh -= t - q.dy;
        q.dy = t;
    }
    if (q.dx + q.dw > r) q.dw = r - q.dx;
    if (q.dy + q.dh > b) q.dh = b - q.dy;

    /* Logical rectangle to buffer coordinates: lines are columns. */
    SimpleRect out;
    out.dx = bufh - q.dy - q.dh;
    out.dy = q.dx;
    out.dw = q.dh;
    out.dh = q.dw;
    return out;
}

}  // namespace

// Works in place: logical position and size go in, buffer coordinates come out, so afterwards dw
// holds the clipped height and dh the clipped width. The caller has to test for sizes that are not
// positive.
void _clip_region_simple(YXDRAWTAG* yxtag, int* dx, int* dy, int* dw, int* dh, const int* bufw,
                         const int* bufh) {
    SimpleRect q = clip_simple(yxtag, SimpleRect{*dx, *dy, *dw, *dh}, *bufw, *bufh);
    *dx = _yx_clamp_int(q.dx);
    *dy = _yx_clamp_int(q.dy);
    *dw = _yx_clamp_int(q.dw);
    *dh = _yx_clamp_int(q.dh);
}

void _clip_region_simple16(YXDRAWTAG* yxtag, int* dx, int* dy, int* dw, int* dh, const int* bufw,
                           const int* bufh) {
    _clip_region_simple(yxtag, dx, dy, dw, dh, bufw, bufh);
}

/* ---- Drivers shared by both depths -------------------------------------- */

int _yx_blit_checked(const _yx_blit_req* req, int bytes_per_pixel, int flagflip,
                     void (*clip_check)(_YXCLIP*), void (*blitter)(_YXDRAWINFO*), int tgpitch,
                     _yx_blit_results res) {
    if (!req->surf || !req->surf->ptbuffer || !req->src) return YXC_DRAW_ERR_UNKNOWN;
    if (!_yx_depth_matches(req->surf, bytes_per_pixel)) return YXC_DRAW_ERR_PARAM;
    _YXCLIP clip;
    _clip_region_set(req->tag, req->surf, req->dx, req->dy, req->width, req->height, req->sx,
                     req->sy, req->imgw, req->imgh, &clip);
    // Must follow _clip_region_set, which resets the flag to 0.
    clip.flagflip = flagflip;
    clip_check(&clip);
    if (!clip.flag) return res.empty;

    _YXDRAWINFO info;
    info.dest_addr = req->surf->ptbuffer;
    info.dx = clip.dx;
    info.dy = clip.dy;
    info.width = clip.width;
    info.height = clip.height;
    info.sour_addr = req->src;
    info.sx = clip.sx;
    info.sy = clip.sy;
    info.pitch = clip.sw;
    info.tgpitch = tgpitch;
    info.color = req->color;
    blitter(&info);
    return res.drawn;
}

int _yx_blit_updown(const _yx_blit_req* req, int bytes_per_pixel, void (*blitter)(_YXDRAWINFO*),
                    _yx_blit_results res) {
    if (!req->surf || !req->surf->ptbuffer || !req->src) return YXC_DRAW_ERR_UNKNOWN;
    if (!_yx_depth_matches(req->surf, bytes_per_pixel)) return YXC_DRAW_ERR_PARAM;
    int l, t, r, b;
    _yx_clip_rect(req->tag, req->surf, &l, &t, &r, &b);

    /* 64 bits throughout: positions and sizes anywhere in the int range
       must clip, not wrap. */
    long long dx = req->dx, dy = req->dy, width = req->width, height = req->height;
    // A negative source offset becomes 0 without shifting the destination.
    long long sx = req->sx < 0 ? 0 : req->sx;
    long long sy = req->sy < 0 ? 0 : req->sy;
    if (width > req->imgw - sx) width = req->imgw - sx;
    if (height > req->imgh - sy) height = req->imgh - sy;

    if (l > dx) {
        width -= l - dx;
        sx += l - dx;
        dx = l;
    }
    if (dx + width > r) width = r - dx;
    /* Mirrored rows: rows cut at the top come from the bottom of the source
       piece, rows cut at the bottom from its top. */
    if (t > dy) {
        // sy stays as it is: with ten rows from sy 0 and three cut at the top, source rows 0 to 6
        // remain. Cutting three at the bottom instead moves sy to 3 and leaves rows 3 to 9.
        height -= t - dy;
        dy = t;
    }
    if (dy + height > b) {
        long long d = dy + height - b;
        height -= d;
        sy += d;
    }
    if (sx >= req->imgw || sy >= req->imgh || width <= 0 || height <= 0) return res.empty;

    _YXDRAWINFO info;
    info.dest_addr = req->surf->ptbuffer;
    // Buffer lines run from the bottom of the picture upwards, so the piece starts at its lowest
    // row. The source offset below is turned the same way; the mirroring itself is left to the
    // blitter.
    info.dx = (int)(req->surf->buf_h - (dy + height));
    info.dy = (int)dx;
    info.width = (int)height;
    info.height = (int)width;
    info.sour_addr = req->src;
    info.sx = (int)(req->imgh - (sy + height));
    info.sy = (int)sx;
    info.pitch = _yx_line_bytes(req->imgh, bytes_per_pixel);
    info.tgpitch = _yx_line_bytes(req->surf->buf_h, bytes_per_pixel);
    info.color = req->color;
    blitter(&info);
    return res.drawn;
}

int _yx_rect_fill(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, long long dx, long long dy,
                  long long width, long long height, int color, int bytes_per_pixel,
                  void (*filler)(_YXDRAWINFO*)) {
    if (!ptyxds || !ptyxds->ptbuffer) return YXC_DRAW_ERR_UNKNOWN;
    if (!_yx_depth_matches(ptyxds, bytes_per_pixel)) return YXC_DRAW_ERR_PARAM;
    SimpleRect q = clip_simple(yxtag, SimpleRect{dx, dy, width, height}, ptyxds->buf_w, ptyxds->buf_h);
    // Only negative sizes are refused; a zero size still reaches the filler and returns
    // YXC_DRAW_OK.
    if (q.dw < 0 || q.dh < 0) return YXC_DRAW_ERR_UNKNOWN;

    _YXDRAWINFO info{};
    info.dest_addr = ptyxds->ptbuffer;
    info.dx = (int)q.dx;
    info.dy = (int)q.dy;
    info.width = (int)q.dw;
    info.height = (int)q.dh;
    /* The 8-bit fill passes the plain height; the fill rounds it up. */
    info.tgpitch = bytes_per_pixel == 2 ? _yx_line_bytes(ptyxds->buf_h, 2) : ptyxds->buf_h;
    info.color = color;
    filler(&info);
    return YXC_DRAW_OK;
}

// The corners may come in any order. Each edge is clipped to the surface alone, and one that falls
// outside does not stop the others.
void _yx_rect_outline(YXDRAWSURFACE* ptyxds, int left, int top, int right, int bottom, int color,
                      int bytes_per_pixel, void (*filler)(_YXDRAWINFO*)) {
    long long x0 = left < right ? left : right;
    long long x1 = left < right ? right : left;
    long long y0 = top < bottom ? top : bottom;
    long long y1 = top < bottom ? bottom : top;
    _yx_rect_fill(nullptr, ptyxds, x0, y0, x1 - x0, 1, color, bytes_per_pixel, filler);
    _yx_rect_fill(nullptr, ptyxds, x0, y1, x1 - x0, 1, color, bytes_per_pixel, filler);
    _yx_rect_fill(nullptr, ptyxds, x0, y0, 1, y1 - y0, color, bytes_per_pixel, filler);
    // One pixel longer than the left edge, to cover the corner (x1, y1) that the bottom edge
    // leaves out. From (0, 0) to (4, 3) the bottom edge fills x 0 to 3, and this one fills y 0 to
    // 3 at x 4.
    _yx_rect_fill(nullptr, ptyxds, x1, y0, 1, y1 - y0 + 1, color, bytes_per_pixel, filler);
}

YX_END_C
