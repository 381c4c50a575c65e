/* 16-bit drawing: the twins of the 8-bit calls, plus points and lines. A
   pixel is one 16-bit colour; lines of a 16-bit surface hold 2 * buf_h bytes
   raised to a multiple of 4. */
#include "yxgraphic.h"

#include "yxgraphic/yxgraphic_internal.h"

YX_BEGIN_C

static int tgpitch16(const YXDRAWSURFACE* s) { return s ? _yx_line_bytes(s->buf_h, 2) : 0; }

int YxBitBlt16(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int dx, int dy, int width, int height,
               unsigned char* src, int sx, int sy, int imgw, int imgh) {
    _yx_blit_req req = _yx_make_req(yxtag, ptyxds, dx, dy, width, height, src, sx, sy, imgw, imgh, 0);
    return _yx_blit_checked(&req, 2, 0, _YxClipCheck16, BgMakerBitBlt16, tgpitch16(ptyxds), {0, 1});
}

int YxBitLRBlt16(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int dx, int dy, int width, int height,
                 unsigned char* src, int sx, int sy, int imgw, int imgh) {
    _yx_blit_req req = _yx_make_req(yxtag, ptyxds, dx, dy, width, height, src, sx, sy, imgw, imgh, 0);
    return _yx_blit_checked(&req, 2, 1, _YxClipCheck16, BgMakerLRBlt16, tgpitch16(ptyxds), {0, 1});
}

int YxBitUDBlt16(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int dx, int dy, int width, int height,
                 unsigned char* src, int sx, int sy, int imgw, int imgh) {
    _yx_blit_req req = _yx_make_req(yxtag, ptyxds, dx, dy, width, height, src, sx, sy, imgw, imgh, 0);
    return _yx_blit_updown(&req, 2, BgMakerUDBlt16, {0, 1});
}

int YxTransBlt16(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int dx, int dy, int width, int height,
                 unsigned char* src, int sx, int sy, int imgw, int imgh, int color) {
    _yx_blit_req req =
        _yx_make_req(yxtag, ptyxds, dx, dy, width, height, src, sx, sy, imgw, imgh, color);
    return _yx_blit_checked(&req, 2, 0, _YxClipCheck16, BgMakerTransBlt16, tgpitch16(ptyxds),
                            {YXC_DRAW_ERR_UNKNOWN, 0});
}

int YxTransLRBlt16(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int dx, int dy, int width, int height,
                   unsigned char* src, int sx, int sy, int imgw, int imgh, int color) {
    _yx_blit_req req =
        _yx_make_req(yxtag, ptyxds, dx, dy, width, height, src, sx, sy, imgw, imgh, color);
    return _yx_blit_checked(&req, 2, 1, _YxClipCheck16, BgMakerTransLRBlt16, tgpitch16(ptyxds),
                            {0, 1});
}

int YxTransUDBlt16(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int dx, int dy, int width, int height,
                   unsigned char* src, int sx, int sy, int imgw, int imgh, int color) {
    _yx_blit_req req =
        _yx_make_req(yxtag, ptyxds, dx, dy, width, height, src, sx, sy, imgw, imgh, color);
    return _yx_blit_updown(&req, 2, BgMakerTransUDBlt16, {0, 0});
}

int YxRectFill16(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int dx, int dy, int width, int height,
                 int color) {
    return _yx_rect_fill(yxtag, ptyxds, dx, dy, width, height, color & 0xffff, 2,
                         BgMakerFillColor16);
}

void YxRectDraw16(YXDRAWSURFACE* ptyxds, int left, int top, int right, int bottom, int color) {
    _yx_rect_outline(ptyxds, left, top, right, bottom, color & 0xffff, 2, BgMakerFillColor16);
}

/* The same outline as the 8-bit ellipse; the service paints by the
   surface's depth. */
void YxEllipseDraw16(YXDRAWSURFACE* ptyxds, int xS, int yS, int w, int h, int color) {
    if (!ptyxds || !ptyxds->ptbuffer || !_yx_is16(ptyxds)) return;
    int a = w / 2;
    int b = h / 2;
    BgMakerEllipse(ptyxds, _yx_clamp_int((long long)xS + a), _yx_clamp_int((long long)yS + b), a, b,
                   color & 0xffff);
}

/* ---- Points and lines --------------------------------------------------- */

static int drawable16(const YXDRAWSURFACE* s) { return s && s->ptbuffer && _yx_is16(s); }

/* Pixel (x, y) of a 16-bit surface, which the caller has checked to lie
   inside it. */
static void put16(YXDRAWSURFACE* s, int x, int y, int color) {
    unsigned char* line = s->ptbuffer + (long)x * _yx_line_bytes(s->buf_h, 2);
    ((unsigned short*)line)[s->buf_h - 1 - y] = (unsigned short)color;
}

static int inside(const YXDRAWSURFACE* s, long long x, long long y) {
    return x >= 0 && y >= 0 && x < s->buf_w && y < s->buf_h;
}

void YxPointSet16(YXDRAWSURFACE* ptyxds, int x, int y, int color) {
    if (!drawable16(ptyxds) || !inside(ptyxds, x, y)) return;
    put16(ptyxds, x, y, color);
}

/* Step range [*k0, *k1] (within 0..n) for which start + k * dir lies in
   0..limit - 1. */
static void visible_steps(long long start, int dir, long long n, long long limit, long long* k0,
                          long long* k1) {
    long long lo = dir > 0 ? -start : start - (limit - 1);
    long long hi = dir > 0 ? limit - 1 - start : start;
    *k0 = lo > 0 ? lo : 0;
    *k1 = hi < n ? hi : n;
}

/* Minor coordinate of step k: k * minor / n rounded, halves up. k and
   minor are at most n < 2^32, so k * minor fits 64 unsigned bits while twice
   it would not; the remainder decides the rounding. */
static long long minor_step(long long k, long long minor, long long n) {
    unsigned long long g = (unsigned long long)k * (unsigned long long)minor;
    unsigned long long q = g / (unsigned long long)n, r = g % (unsigned long long)n;
    return (long long)(q + (2 * r >= (unsigned long long)n ? 1 : 0));
}

/* The line is the set of pixels one per step along its major axis, the
   minor coordinate rounded to the nearest pixel (halves away from the start
   point); only pixels inside the surface are set, and only the visible part
   of the major axis is walked. */
void YxLineDraw16(YXDRAWSURFACE* ptyxds, int xS, int yS, int xE, int yE, int color) {
    if (!drawable16(ptyxds)) return;
    long long ddx = (long long)xE - xS, ddy = (long long)yE - yS;
    int sgx = ddx < 0 ? -1 : 1, sgy = ddy < 0 ? -1 : 1;
    long long adx = ddx < 0 ? -ddx : ddx, ady = ddy < 0 ? -ddy : ddy;
    bool xmajor = adx >= ady;
    long long n = xmajor ? adx : ady;
    if (n == 0) {
        YxPointSet16(ptyxds, xS, yS, color);
        return;
    }
    long long minor = xmajor ? ady : adx;
    long long k0, k1;
    if (xmajor) visible_steps(xS, sgx, n, ptyxds->buf_w, &k0, &k1);
    else visible_steps(yS, sgy, n, ptyxds->buf_h, &k0, &k1);
    for (long long k = k0; k <= k1; k++) {
        long long m = minor_step(k, minor, n);
        long long x = xmajor ? xS + k * sgx : xS + m * sgx;
        long long y = xmajor ? yS + m * sgy : yS + k * sgy;
        if (inside(ptyxds, x, y)) put16(ptyxds, (int)x, (int)y, color);
    }
}

YX_END_C
