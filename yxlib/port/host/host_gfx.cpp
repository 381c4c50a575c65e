// Drawing services of the host firmware: the clip check, the blitters, the
// fills, the ellipse and the glyph output. Plain portable loops over the
// column-ordered buffers; each service is one interrupt point.
#include <string.h>

#include "host_gfx.h"
#include "yxfw_gfx.h"
#include "yxhost.h"

namespace {

// These services draw into buffers whose memory lines are screen columns stored bottom to top:
// logical pixel (x, y) lies in line x at position buf_h - 1 - y. The clip check turns a logical
// rectangle into such buffer coordinates, and the blitters then use their record as it stands,
// with no bounds check beyond an empty size. A left-right mirror therefore reverses the order of
// lines, and an up-down mirror reverses the pixels within each line. Templates hold the loops, and
// the exported functions pick 8-bit or 16-bit pixels. The glyph trace is the only state kept
// between calls.
void (*s_glyph_trace)(const _BGFONT*, void*) = nullptr;
void* s_glyph_trace_ctx = nullptr;

// Line lengths of the memory layout: whatever a record says, a line is a
// whole number of words.
int round4(int bytes) { return (bytes + 3) & ~3; }

// The blit model in logical coordinates, then turned into buffer
// coordinates for the blitters (see yxfw_gfx.h).
void clip_check(_YXCLIP* c, int bytes_per_pixel) {
    yxhost_irq_point();
    // Cleared first, so that each early return means "nothing to draw" and leaves the other fields
    // untouched.
    c->flag = 0;
    int sx = c->sx < 0 ? 0 : c->sx;
    int sy = c->sy < 0 ? 0 : c->sy;
    int imgw = c->sw, imgh = c->sh;
    int w = c->width, h = c->height;
    if (w > imgw - sx) w = imgw - sx;
    if (h > imgh - sy) h = imgh - sy;
    if (w <= 0 || h <= 0) return;

    // Cuts on each side of the destination piece; the mapping stays.
    long long cut_l = (long long)c->clip_l - c->dx;
    long long cut_t = (long long)c->clip_t - c->dy;
    // The right and bottom clip edges are exclusive: dx 300, w 40 and clip_r 320 cut 20 columns.
    // The sums are 64-bit so that extreme coordinates cannot overflow.
    long long cut_r = (long long)c->dx + w - c->clip_r;
    long long cut_b = (long long)c->dy + h - c->clip_b;
    if (cut_l < 0) cut_l = 0;
    if (cut_t < 0) cut_t = 0;
    if (cut_r < 0) cut_r = 0;
    if (cut_b < 0) cut_b = 0;
    if (cut_l + cut_r >= w || cut_t + cut_b >= h) return;

    int x = c->dx + (int)cut_l;
    int y = c->dy + (int)cut_t;
    int cw = w - (int)(cut_l + cut_r);
    int ch = h - (int)(cut_t + cut_b);
    // Mirrored, the columns cut on the destination's right are the source
    // piece's leftmost ones, so the visible source columns start cut_r in.
    int src_x = sx + (int)(c->flagflip ? cut_r : cut_l);
    int src_y = sy + (int)cut_t;

    // From here the fields change meaning: dy and height count lines (logical columns), dx and
    // width count pixels within a line. All inputs were read into locals above, except buf_h,
    // which is not overwritten.
    c->dy = x;
    c->height = cw;
    // The piece starts at its bottom row: with buf_h 240, y 10 and ch 20 this gives 210, the
    // position of row 29.
    c->dx = c->buf_h - y - ch;
    c->width = ch;
    c->sy = src_x;
    c->sx = imgh - src_y - ch;
    // sw leaves as the source line length in bytes: an image 10 pixels high gives 12 with 8-bit
    // and 20 with 16-bit pixels.
    c->sw = round4(imgh * bytes_per_pixel);
    c->flag = 1;
}

// The pointers address the first pixel of the rectangle, not the start of the buffer.
template <typename T>
struct Lines {
    T* dest;
    const T* src;
    int dpitch, spitch;  // in pixels
};

template <typename T>
Lines<T> lines_of(const _YXDRAWINFO* d) {
    Lines<T> l;
    // The pitch is rounded in bytes before it is converted to pixels: 10 bytes become 12, which is
    // 6 pixels of 16 bits.
    l.dpitch = round4(d->tgpitch) / (int)sizeof(T);
    l.spitch = round4(d->pitch) / (int)sizeof(T);
    l.dest = (T*)d->dest_addr + (long)d->dy * l.dpitch + d->dx;
    l.src = (const T*)d->sour_addr + (long)d->sy * l.spitch + d->sx;
    return l;
}

template <typename T>
void copy_lines(const _YXDRAWINFO* d, bool reverse_lines) {
    yxhost_irq_point();
    if (d->width <= 0 || d->height <= 0) return;
    Lines<T> l = lines_of<T>(d);
    size_t bytes = (size_t)d->width * sizeof(T);
    for (int j = 0; j < d->height; j++) {
        int sj = reverse_lines ? d->height - 1 - j : j;
        // memcpy requires that the source and destination lines do not overlap.
        memcpy(l.dest + (long)j * l.dpitch, l.src + (long)sj * l.spitch, bytes);
    }
}

// One line of a transparent copy: the destination stays where the source
// holds the key. 16 bytes at a time with the compiler's vector types, the
// tail pixel by pixel.
template <typename T>
void trans_span(T* dp, const T* sp, int n, T key) {
    typedef T Vec __attribute__((vector_size(16)));
    const int lanes = (int)(16 / sizeof(T));
    Vec keys;
    for (int k = 0; k < lanes; k++) keys[k] = key;
    int i = 0;
    // With 8-bit pixels and n = 35, two blocks cover 32 pixels and the tail loop the last 3.
    for (; i + lanes <= n; i += lanes) {
        // Going through memcpy lets both pointers have any alignment.
        Vec s, dv;
        memcpy(&s, sp + i, 16);
        memcpy(&dv, dp + i, 16);
        // The comparison sets all bits of a lane that equals the key, so keep selects the
        // destination there: key 0, source 0 5 over destination 7 8 gives 7 5.
        Vec keep = (Vec)(s == keys);
        dv = (dv & keep) | (s & ~keep);
        memcpy(dp + i, &dv, 16);
    }
    for (; i < n; i++)
        if (sp[i] != key) dp[i] = sp[i];
}

template <typename T>
void trans_lines(const _YXDRAWINFO* d, bool reverse_lines) {
    yxhost_irq_point();
    if (d->width <= 0 || d->height <= 0) return;
    Lines<T> l = lines_of<T>(d);
    for (int j = 0; j < d->height; j++) {
        int sj = reverse_lines ? d->height - 1 - j : j;
        // The key is narrowed to the pixel type, so an 8-bit copy compares only the low byte of
        // color.
        trans_span<T>(l.dest + (long)j * l.dpitch, l.src + (long)sj * l.spitch, d->width, (T)d->color);
    }
}

template <typename T>
void updown_lines(const _YXDRAWINFO* d, bool transparent) {
    yxhost_irq_point();
    if (d->width <= 0 || d->height <= 0) return;
    Lines<T> l = lines_of<T>(d);
    T key = (T)d->color;
    int last = d->width - 1;
    for (int j = 0; j < d->height; j++) {
        T* dp = l.dest + (long)j * l.dpitch;
        const T* sp = l.src + (long)j * l.spitch;
        if (transparent) {
            for (int i = 0; i <= last; i++) {
                // With a width of 4, dp[0] takes sp[3] and dp[3] takes sp[0].
                T v = sp[last - i];
                dp[i] = v == key ? dp[i] : v;
            }
        } else {
            for (int i = 0; i <= last; i++) dp[i] = sp[last - i];
        }
    }
}

template <typename T>
void fill_lines(const _YXDRAWINFO* d) {
    yxhost_irq_point();
    if (d->width <= 0 || d->height <= 0) return;
    // Computed here rather than through lines_of, so a fill never reads the source fields of the
    // record.
    int dpitch = round4(d->tgpitch) / (int)sizeof(T);
    T* dest = (T*)d->dest_addr + (long)d->dy * dpitch + d->dx;
    T c = (T)d->color;
    for (int j = 0; j < d->height; j++) {
        T* dp = dest + (long)j * dpitch;
        for (int i = 0; i < d->width; i++) dp[i] = c;
    }
}

template <typename T>
void glyph_out(_BGFONT* g) {
    yxhost_irq_point();
    // The trace runs before the size test, so it also sees glyphs that draw nothing.
    if (s_glyph_trace) s_glyph_trace(g, s_glyph_trace_ctx);
    if (g->width <= 0 || g->height <= 0) return;
    // srcpitch counts bits, and glyph columns are padded to whole bytes only: 12 bits take 2
    // bytes.
    int col_bytes = (g->srcpitch + 7) / 8;
    int dpitch = round4(g->tgpitch) / (int)sizeof(T);
    T fg = (T)g->foregnd;
    for (int j = 0; j < g->height; j++) {
        const unsigned char* col = g->sour + (long)(g->sy + j) * col_bytes;
        T* dp = (T*)g->dest + (long)(g->dy + j) * dpitch + g->dx;
        for (int i = 0; i < g->width; i++) {
            int bit = g->sx + i;
            // The lowest bit comes first: bit 10 is bit 2 of byte 1. Clear bits leave the
            // background as it is.
            if ((col[bit >> 3] >> (bit & 7)) & 1) dp[i] = fg;
        }
    }
}

// ---- Ellipse ----------------------------------------------------------------

struct Plotter {
    YXDRAWSURFACE* s;
    int color;
    int line;  // bytes
    void put(long long x, long long y) const {
        // Clipping happens per pixel against the whole surface, so the ellipse code may pass
        // points outside it.
        if (x < 0 || y < 0 || x >= s->buf_w || y >= s->buf_h) return;
        unsigned char* l = s->ptbuffer + (long)x * line;
        long pos = s->buf_h - 1 - (long)y;
        if (s->bpp == 16) ((unsigned short*)l)[pos] = (unsigned short)color;
        else l[pos] = (unsigned char)color;
    }
    void put4(long long cx, long long cy, long long x, long long y) const {
        put(cx + x, cy + y);
        put(cx - x, cy + y);
        put(cx + x, cy - y);
        put(cx - x, cy - y);
    }
};

// Half axes above this draw nothing: the midpoint terms would overflow
// 64 bits, and no surface is that large.
const long long kMaxHalfAxis = 16383;

void midpoint_ellipse(const Plotter& p, long long cx, long long cy, long long a, long long b) {
    // A zero half axis degenerates to a straight line through the centre, or to one pixel when
    // both are zero.
    if (a == 0 || b == 0) {
        for (long long y = -b; y <= b; y++) p.put(cx, cy + y);
        for (long long x = -a; x <= a; x++) p.put(cx + x, cy);
        return;
    }
    long long a2 = a * a, b2 = b * b;
    long long x = 0, y = b;
    // Four times the ellipse equation at the midpoint (x + 1, y - 1/2), which keeps the halves in
    // integers. Negative means the midpoint is inside, so y stays. For a = 4, b = 3 it starts at
    // 36 - 192 + 16 = -140.
    long long d1 = 4 * b2 - 4 * a2 * b + a2;
    // This part steps x while the curve is flatter than 45 degrees. For a = 4, b = 3 it plots
    // (0,3), (1,3), (2,3) and (3,2).
    while (b2 * x < a2 * y) {
        p.put4(cx, cy, x, y);
        if (d1 < 0) {
            d1 += 4 * b2 * (2 * x + 3);
        } else {
            d1 += 4 * b2 * (2 * x + 3) + 4 * a2 * (2 - 2 * y);
            y--;
        }
        x++;
    }
    // The steep part steps y instead, testing (x + 1/2, y - 1) from the point where the first loop
    // stopped. In the same example d2 starts at 153 and the points (4,1) and (4,0) follow.
    long long d2 = b2 * (2 * x + 1) * (2 * x + 1) + 4 * a2 * (y - 1) * (y - 1) - 4 * a2 * b2;
    while (y >= 0) {
        p.put4(cx, cy, x, y);
        if (d2 > 0) {
            d2 += 4 * a2 * (3 - 2 * y);
        } else {
            d2 += 4 * b2 * (2 * x + 2) + 4 * a2 * (3 - 2 * y);
            x++;
        }
        y--;
    }
}

}  // namespace

extern "C" {

void _YxClipCheck(_YXCLIP* clip) { clip_check(clip, 1); }
void _YxClipCheck16(_YXCLIP* clip) { clip_check(clip, 2); }

void BgMakerBitBlt(_YXDRAWINFO* info) { copy_lines<unsigned char>(info, false); }
void BgMakerLRBlt(_YXDRAWINFO* info) { copy_lines<unsigned char>(info, true); }
void BgMakerUDBlt(_YXDRAWINFO* info) { updown_lines<unsigned char>(info, false); }
void BgMakerTransBlt(_YXDRAWINFO* info) { trans_lines<unsigned char>(info, false); }
void BgMakerTransLRBlt(_YXDRAWINFO* info) { trans_lines<unsigned char>(info, true); }
void BgMakerTransUDBlt(_YXDRAWINFO* info) { updown_lines<unsigned char>(info, true); }
void BgMakerFillColor(_YXDRAWINFO* info) { fill_lines<unsigned char>(info); }

void BgMakerBitBlt16(_YXDRAWINFO* info) { copy_lines<unsigned short>(info, false); }
void BgMakerLRBlt16(_YXDRAWINFO* info) { copy_lines<unsigned short>(info, true); }
void BgMakerUDBlt16(_YXDRAWINFO* info) { updown_lines<unsigned short>(info, false); }
void BgMakerTransBlt16(_YXDRAWINFO* info) { trans_lines<unsigned short>(info, false); }
void BgMakerTransLRBlt16(_YXDRAWINFO* info) { trans_lines<unsigned short>(info, true); }
void BgMakerTransUDBlt16(_YXDRAWINFO* info) { updown_lines<unsigned short>(info, true); }
void BgMakerFillColor16(_YXDRAWINFO* info) { fill_lines<unsigned short>(info); }

void BgMakerEllipse(YXDRAWSURFACE* ptyxds, int cx, int cy, int a, int b, int color) {
    yxhost_irq_point();
    if (!ptyxds || !ptyxds->ptbuffer) return;
    // Widened before the negation, because the smallest int has no positive counterpart.
    long long ha = a < 0 ? -(long long)a : a;
    long long hb = b < 0 ? -(long long)b : b;
    if (ha > kMaxHalfAxis || hb > kMaxHalfAxis) return;
    // Nothing to do when the bounding box misses the surface.
    if ((long long)cx + ha < 0 || (long long)cy + hb < 0 || (long long)cx - ha >= ptyxds->buf_w ||
        (long long)cy - hb >= ptyxds->buf_h)
        return;
    // Any depth other than 16 is drawn as one byte per pixel, as in Plotter::put.
    Plotter p{ptyxds, color, round4(ptyxds->buf_h * (ptyxds->bpp == 16 ? 2 : 1))};
    midpoint_ellipse(p, cx, cy, ha, hb);
}

void YxFontOut(_BGFONT* glyph) { glyph_out<unsigned char>(glyph); }
void YxFontOut16(_BGFONT* glyph) { glyph_out<unsigned short>(glyph); }

// One trace is held at a time and a null fn stops it. yxhost_gfx_reset clears it, so set it after
// a reset.
void yxhost_gfx_set_glyph_trace(void (*fn)(const _BGFONT*, void*), void* ctx) {
    s_glyph_trace = fn;
    s_glyph_trace_ctx = ctx;
}

}  // extern "C"
