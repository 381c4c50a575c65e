// The processor's own line kernels of the blitters and fills against the
// portable loops they stand in for: random blits of every kind, both
// depths, random sizes, places, clips and pixel alignments, each drawn
// once through the portable loops and once through the kernels onto the
// same starting bytes; the two surfaces, guard bytes around them included,
// must be the same byte for byte.
#include <stdio.h>
#include <string.h>

#include <initializer_list>

#include "arm_gfx.h"
#include "fw_gfx.h"
#include "harness.h"
#include "yxgraphic.h"

namespace {

unsigned g_seed = 2024;
unsigned rnd(unsigned n) {
    g_seed = g_seed * 1103515245u + 12345u;
    return (g_seed >> 8) % n;
}
int between(int lo, int hi) { return lo + (int)rnd((unsigned)(hi - lo + 1)); }

const int kGuard = 64;
const int kMaxW = 48, kMaxH = 90;
alignas(16) unsigned char g_a[kGuard * 2 + kMaxW * kMaxH * 2 + 64];
alignas(16) unsigned char g_b[sizeof g_a];
alignas(16) unsigned char g_img[kMaxW * kMaxH * 2 + 64];

enum Kind { Plain, LR, UD, Trans, TransLR, TransUD, Fill, kKinds };

struct Case {
    int bpp, kind, sw, sh;  // surface
    int iw, ih;             // image
    int dx, dy, w, h, sx, sy;
    int key;
    bool tag;
    YXDRAWTAG clip;
    int offset;  // of the surface's first byte past the guard, for other alignments
};

void draw(const Case& c, unsigned char* base) {
    YXDRAWSURFACE s{};
    s.bpp = c.bpp;
    s.buf_w = c.sw;
    s.buf_h = c.sh;
    s.ptbuffer = base + kGuard + c.offset;
    YXDRAWTAG tag = c.clip;
    YXDRAWTAG* t = c.tag ? &tag : nullptr;
    unsigned char* img = g_img + c.offset;
    if (c.bpp == 8) {
        switch (c.kind) {
        case Plain: YxBitBlt(t, &s, c.dx, c.dy, c.w, c.h, img, c.sx, c.sy, c.iw, c.ih); break;
        case LR: YxBitLRBlt(t, &s, c.dx, c.dy, c.w, c.h, img, c.sx, c.sy, c.iw, c.ih); break;
        case UD: YxBitUDBlt(t, &s, c.dx, c.dy, c.w, c.h, img, c.sx, c.sy, c.iw, c.ih); break;
        case Trans: YxTransBlt(t, &s, c.dx, c.dy, c.w, c.h, img, c.sx, c.sy, c.iw, c.ih, (unsigned char)c.key); break;
        case TransLR: YxTransLRBlt(t, &s, c.dx, c.dy, c.w, c.h, img, c.sx, c.sy, c.iw, c.ih, (unsigned char)c.key); break;
        case TransUD: YxTransUDBlt(t, &s, c.dx, c.dy, c.w, c.h, img, c.sx, c.sy, c.iw, c.ih, (unsigned char)c.key); break;
        default: YxRectFill(t, &s, c.dx, c.dy, c.w, c.h, (unsigned char)c.key); break;
        }
        return;
    }
    switch (c.kind) {
    case Plain: YxBitBlt16(t, &s, c.dx, c.dy, c.w, c.h, img, c.sx, c.sy, c.iw, c.ih); break;
    case LR: YxBitLRBlt16(t, &s, c.dx, c.dy, c.w, c.h, img, c.sx, c.sy, c.iw, c.ih); break;
    case UD: YxBitUDBlt16(t, &s, c.dx, c.dy, c.w, c.h, img, c.sx, c.sy, c.iw, c.ih); break;
    case Trans: YxTransBlt16(t, &s, c.dx, c.dy, c.w, c.h, img, c.sx, c.sy, c.iw, c.ih, c.key); break;
    case TransLR: YxTransLRBlt16(t, &s, c.dx, c.dy, c.w, c.h, img, c.sx, c.sy, c.iw, c.ih, c.key); break;
    case TransUD: YxTransUDBlt16(t, &s, c.dx, c.dy, c.w, c.h, img, c.sx, c.sy, c.iw, c.ih, c.key); break;
    default: YxRectFill16(t, &s, c.dx, c.dy, c.w, c.h, c.key); break;
    }
}

Case random_case(int kind) {
    Case c{};
    c.bpp = rnd(2) ? 16 : 8;
    c.kind = kind;
    c.sw = between(1, kMaxW);
    c.sh = between(1, kMaxH);
    c.iw = between(1, kMaxW);
    c.ih = between(1, kMaxH);
    c.dx = between(-8, c.sw);
    c.dy = between(-8, c.sh);
    c.w = between(0, kMaxW);
    c.h = between(0, kMaxH);
    c.sx = between(-2, c.iw);
    c.sy = between(-2, c.ih);
    // Keys below and above 0x80 and 0 take different block loops.
    static const int keys8[] = {7, 0, 0x80, 0xFF, 0x7F};
    c.key = c.bpp == 16 ? 0x1234 : keys8[rnd(5)];
    c.tag = rnd(3) == 0;
    c.clip.clip_x = (short)between(-4, c.sw);
    c.clip.clip_y = (short)between(-4, c.sh);
    c.clip.clip_w = (short)between(0, c.sw + 4);
    c.clip.clip_h = (short)between(0, c.sh + 4);
    // Surfaces and images start at word, halfword and byte alignments.
    c.offset = (int)rnd(4) & (c.bpp == 16 ? ~1 : ~0);
    return c;
}

// Pixels with the key in runs, as in sprites, and some single keys.
void random_image(const Case& c) {
    const int n = c.iw * c.ih * (c.bpp / 8) + 64;
    bool clear = false;
    for (int i = 0; i < n && c.offset + i < (int)sizeof g_img; ++i) {
        if (rnd(6) == 0) clear = !clear;
        unsigned char v = (unsigned char)rnd(256);
        if (c.bpp == 8) v = clear || rnd(9) == 0 ? (unsigned char)c.key : v;
        else if (clear) v = (i + c.offset) % 2 == 0 ? 0x34 : 0x12;
        g_img[c.offset + i] = v;
    }
}

// Draws the case once through the portable loops and once through the
// kernels onto the same random bytes; true when both left the same bytes.
bool draws_alike(const Case& c) {
    random_image(c);
    for (unsigned i = 0; i < sizeof g_a; ++i) g_a[i] = (unsigned char)rnd(256);
    memcpy(g_b, g_a, sizeof g_a);
    yxhost_gfx_limit_vectors(0);
    draw(c, g_a);
    yxhost_gfx_limit_vectors(2);
    draw(c, g_b);
    return memcmp(g_a, g_b, sizeof g_a) == 0;
}

}  // namespace

ARM_TEST(kernels_draw_what_the_portable_loops_draw) {
    int differing = 0;
    for (int round = 0; round < 3000 && differing < 5; ++round) {
        const Case c = random_case(round % kKinds);
        if (!draws_alike(c)) {
            ++differing;
            printf("  differs: kind %d, %d-bit, surface %dx%d at +%d, image %dx%d, dest (%d, %d) %dx%d, src (%d, %d)\n",
                   c.kind, c.bpp, c.sw, c.sh, c.offset, c.iw, c.ih, c.dx, c.dy, c.w, c.h, c.sx, c.sy);
        }
    }
    CHECK_EQ(differing, 0);
}

// Whole surfaces take the block paths (one run of all the lines, 32-byte
// blocks): the same pictures as the portable loops there too.
ARM_TEST(kernels_on_whole_surfaces) {
    for (int kind = 0; kind < kKinds; ++kind)
        for (int bpp : {8, 16}) {
            Case c{};
            c.bpp = bpp;
            c.kind = kind;
            c.sw = c.iw = 40;
            c.sh = c.ih = 88;
            c.w = 40;
            c.h = 88;
            c.key = bpp == 16 ? 0x1234 : 7;
            CHECK(draws_alike(c));
        }
}

// The 8-bit line kernels one by one against the plain loops, for every
// alignment of source and destination, every length up to 40 and keys that
// take each block loop; the bytes around the line must stay as they were.
namespace {

enum LineKind { Copy, Keyed, TurnedKeyed, Turned };

void reference_line(LineKind k, uint8_t* dp, const uint8_t* sp, int n, uint8_t key) {
    for (int i = 0; i < n; i++) {
        const uint8_t v = k == TurnedKeyed || k == Turned ? sp[n - 1 - i] : sp[i];
        if ((k != Keyed && k != TurnedKeyed) || v != key) dp[i] = v;
    }
}

void kernel_line(LineKind k, uint8_t* dp, const uint8_t* sp, int n, uint8_t key) {
    switch (k) {
    case Copy: yxarm_copy(dp, sp, (size_t)n); break;
    case Keyed: yxarm_keyed8_rect(dp, sp, (size_t)n, 1, 0, 0, key); break;
    case TurnedKeyed: yxarm_reverse_keyed8_lines(dp, sp, n, key, 1, 0, 0); break;
    case Turned: yxarm_reverse8_lines(dp, sp, n, 1, 0, 0); break;
    }
}

}  // namespace

ARM_TEST(line_kernels_at_every_alignment_and_length) {
    alignas(4) static uint8_t src[64], a[64], b[64];
    int differing = 0;
    for (LineKind k : {Copy, Keyed, TurnedKeyed, Turned})
        for (int key : {0, 7, 0x80, 0xFF})
            for (int da = 0; da < 4; ++da)
                for (int sa = 0; sa < 4; ++sa)
                    for (int n = 0; n <= 40; ++n) {
                        for (int i = 0; i < 64; ++i) {
                            src[i] = rnd(3) == 0 ? (uint8_t)key : (uint8_t)rnd(256);
                            a[i] = b[i] = (uint8_t)rnd(256);
                        }
                        reference_line(k, a + 8 + da, src + 8 + sa, n, (uint8_t)key);
                        kernel_line(k, b + 8 + da, src + 8 + sa, n, (uint8_t)key);
                        if (memcmp(a, b, sizeof a) != 0 && ++differing <= 5)
                            printf("  differs: line kind %d, key %d, dest +%d, src +%d, %d pixels\n", k,
                                   key, da, sa, n);
                    }
    CHECK_EQ(differing, 0);
}

// The rectangle kernels (all the lines of a blit in one call) against the
// plain loops: every alignment of source and destination, every line
// length up to 40 and some long ones (the loops past 8 whole words), a few
// lines with pitches of either sign, keys of each kind; the bytes between
// and around the lines must stay as they were.
namespace {

void reference_rect(bool keyed, uint8_t* d, const uint8_t* s, int n, int lines, long dpitch,
                    long spitch, uint8_t key) {
    for (int j = 0; j < lines; j++, d += dpitch, s += spitch)
        for (int i = 0; i < n; i++)
            if (!keyed || s[i] != key) d[i] = s[i];
}

}  // namespace

ARM_TEST(rect_kernels_at_every_alignment_length_and_pitch) {
    alignas(4) static uint8_t src[1024], a[1024], b[1024];
    int differing = 0;
    for (bool keyed : {false, true})
        for (int key : {0, 7, 0x80, 0xFF})
            for (int da = 0; da < 4; ++da)
                for (int sa = 0; sa < 4; ++sa)
                    for (int n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                                  23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 45, 67, 100}) {
                        if (!keyed && key != 0) continue;  // the key changes nothing in a plain copy
                        const int lines = between(1, 4);
                        const long dpitch = ((n + 3) & ~3) + 4 * between(0, 2);
                        const long spitch = (((n + 3) & ~3) + 4 * between(0, 2)) * (rnd(4) == 0 ? -1 : 1);
                        for (unsigned i = 0; i < sizeof src; ++i) {
                            src[i] = rnd(3) == 0 ? (uint8_t)key : (uint8_t)rnd(256);
                            a[i] = b[i] = (uint8_t)rnd(256);
                        }
                        // The last source line first when the pitch is negative.
                        const uint8_t* s = src + 16 + sa + (spitch < 0 ? -spitch * (lines - 1) : 0);
                        reference_rect(keyed, a + 16 + da, s, n, lines, dpitch, spitch, (uint8_t)key);
                        if (keyed) yxarm_keyed8_rect(b + 16 + da, s, (size_t)n, lines, dpitch, spitch, (uint8_t)key);
                        else yxarm_copy_rect(b + 16 + da, s, (size_t)n, lines, dpitch, spitch);
                        if (memcmp(a, b, sizeof a) != 0 && ++differing <= 5)
                            printf("  differs: %s, key %d, dest +%d, src +%d, %d bytes, %d lines, pitches %ld %ld\n",
                                   keyed ? "keyed" : "plain", key, da, sa, n, lines, dpitch, spitch);
                    }
    CHECK_EQ(differing, 0);
}

// Sprites as games draw them: up to 40 x 40 pieces of a sheet at random
// places on a screen-sized surface, partly off its edges or cut by a clip
// rectangle, plain and transparent, in both depths, through the calls,
// the kernels' result against the portable loops'.
ARM_TEST(sprites_draw_what_the_portable_loops_draw) {
    int differing = 0;
    for (int round = 0; round < 1500 && differing < 5; ++round) {
        Case c{};
        c.bpp = rnd(3) == 0 ? 16 : 8;
        c.kind = rnd(2) ? Trans : Plain;
        c.sw = kMaxW;
        c.sh = kMaxH;
        c.iw = between(1, kMaxW);
        c.ih = between(1, kMaxH);
        c.w = between(1, 40);
        c.h = between(1, 40);
        c.sx = between(0, c.iw - 1);
        c.sy = between(0, c.ih - 1);
        c.dx = between(-c.w, c.sw);
        c.dy = between(-c.h, c.sh);
        static const int keys8[] = {0, 7, 0x80, 0xFF}, keys16[] = {0, 0x1234, 0x8000, 0xFFFF};
        c.key = c.bpp == 16 ? keys16[rnd(4)] : keys8[rnd(4)];
        c.tag = rnd(4) == 0;
        c.clip.clip_x = (short)between(0, c.sw / 2);
        c.clip.clip_y = (short)between(0, c.sh / 2);
        c.clip.clip_w = (short)between(1, c.sw);
        c.clip.clip_h = (short)between(1, c.sh);
        c.offset = (int)rnd(4) & (c.bpp == 16 ? ~1 : ~0);
        if (!draws_alike(c)) {
            ++differing;
            printf("  differs: kind %d, image %dx%d at +%d, dest (%d, %d) %dx%d, src (%d, %d), key %d\n", c.kind,
                   c.iw, c.ih, c.offset, c.dx, c.dy, c.w, c.h, c.sx, c.sy, c.key);
        }
    }
    CHECK_EQ(differing, 0);
}

// Glyph output, both depths: random glyph bits, sizes, first bits and
// places, drawn through the portable loop and the word-wide one.
ARM_TEST(glyphs_draw_what_the_portable_loop_draws) {
    alignas(4) static unsigned char bits[256], a[2048], b[2048];
    int differing = 0;
    for (int round = 0; round < 600; ++round) {
        for (unsigned i = 0; i < sizeof bits; ++i) bits[i] = (unsigned char)rnd(256);
        for (unsigned i = 0; i < sizeof a; ++i) a[i] = b[i] = (unsigned char)rnd(256);
        _BGFONT g{};
        const bool wide = rnd(2) != 0;
        g.width = between(1, 30);
        g.height = between(1, 12);
        g.sx = between(0, 20);
        g.sy = between(0, 3);
        g.srcpitch = g.sx + g.width + between(0, 9);
        g.tgpitch = between(g.width, 40) * (wide ? 2 : 1);
        g.dx = between(0, 3);
        g.dy = between(0, 3);
        g.foregnd = (int)rnd(65536);
        g.sour = bits;
        for (unsigned char* base : {a, b}) {
            g.dest = base + 64;
            yxhost_gfx_limit_vectors(base == a ? 0 : 2);
            if (wide) YxFontOut16(&g);
            else YxFontOut(&g);
        }
        if (memcmp(a, b, sizeof a) != 0 && ++differing <= 5)
            printf("  differs: %d-bit glyph %dx%d from bit %d\n", wide ? 16 : 8, g.width, g.height, g.sx);
    }
    CHECK_EQ(differing, 0);
}

// The kernels over several lines (8-bit and 16-bit turned, keyed or not;
// 16-bit keyed straight) against a plain loop, line by line: every
// alignment of source and destination, lengths up to 64 and a whole
// 240-pixel line, keys at the ends of the pixel's range and on both sides
// of its high bit, pitches that leave gaps between the lines or none,
// source lines top down and bottom up. The source comes in runs of the key
// and of other pixels, so words of key pixels only, words without the key
// and mixed ones all occur, and the other pixels are often one bit or one
// step away from the key: a pixel next to a key pixel is no key.
namespace {

template <typename T>
using LinesKernel = void (*)(T*, const T*, int, T, int, int, int);

template <typename T>
T near_key(T key) {
    const T top = (T)(1u << (8 * sizeof(T) - 1));
    switch (rnd(8)) {
    case 0: return (T)(key ^ top);
    case 1: return (T)(key ^ 1);
    case 2: return (T)(key + 1);
    case 3: return (T)(key - 1);
    case 4: return (T)(key ^ (top - 1));
    default: return (T)rnd(1u << (8 * sizeof(T)));
    }
}

// The kernels with no key in the shape of the keyed ones.
void turned8_lines(uint8_t* dp, const uint8_t* sp, int n, uint8_t, int lines, int dpitch, int spitch) {
    yxarm_reverse8_lines(dp, sp, n, lines, dpitch, spitch);
}
void turned16_lines(uint16_t* dp, const uint16_t* sp, int n, uint16_t, int lines, int dpitch, int spitch) {
    yxarm_reverse16_lines(dp, sp, n, lines, dpitch, spitch);
}

template <typename T>
void reference_lines(T* dp, const T* sp, int n, T key, int lines, int dpitch, int spitch, bool turned,
                     bool keyed) {
    for (int j = 0; j < lines; ++j)
        for (int i = 0; i < n; ++i) {
            const T v = sp[j * spitch + (turned ? n - 1 - i : i)];
            if (!keyed || v != key) dp[j * dpitch + i] = v;
        }
}

// Pixels between the kernel's lines and around them are guard pixels: a
// kernel that writes there differs from the reference too.
template <typename T>
int lines_differing(LinesKernel<T> kernel, bool turned, bool keyed, const char* name,
                    std::initializer_list<int> keys) {
    const int kLines = 3, kPitch = 256, kGuardPixels = 16;
    const int word = 4 / (int)sizeof(T);  // pixels in a word
    alignas(4) static T src[kLines * kPitch + 8], a[kLines * kPitch + 2 * kGuardPixels], b[sizeof a / sizeof(T)];
    int differing = 0;
    for (int key : keys)
        for (int n = 0; n <= 65; ++n) {
            const int len = n == 65 ? 240 : n;
            for (int da = 0; da < word; ++da)
                for (int sa = 0; sa < word; ++sa) {
                    const int lines = (int)rnd(kLines + 1);
                    const int dpitch = (len + word - 1) / word * word + word * (int)rnd(3);
                    int spitch = (len + word - 1) / word * word + word * (int)rnd(3);
                    // Source lines bottom up, as a left-right blit takes them.
                    const T* first = src + sa;
                    if (rnd(2) && lines > 1) {
                        first += (lines - 1) * spitch;
                        spitch = -spitch;
                    }
                    bool clear = rnd(2) != 0;
                    for (T& v : src) {
                        if (rnd(5) == 0) clear = !clear;
                        v = clear ? (T)key : near_key((T)key);
                    }
                    for (unsigned i = 0; i < sizeof a / sizeof(T); ++i) a[i] = b[i] = (T)rnd(1u << (8 * sizeof(T)));
                    reference_lines(a + kGuardPixels + da, first, len, (T)key, lines, dpitch, spitch, turned, keyed);
                    kernel(b + kGuardPixels + da, first, len, (T)key, lines, dpitch, spitch);
                    if (memcmp(a, b, sizeof a) != 0 && ++differing <= 5)
                        printf("  differs: %s, key %#x, dest +%d, src +%d, %d lines of %d pixels, pitches %d and %d\n",
                               name, key, da, sa, lines, len, dpitch, spitch);
                }
        }
    return differing;
}

}  // namespace

ARM_TEST(line_kernels_over_lines_at_every_alignment_length_and_key) {
    CHECK_EQ(lines_differing<uint8_t>(yxarm_reverse_keyed8_lines, true, true, "8-bit turned keyed",
                                      {0, 1, 7, 0x7F, 0x80, 0x81, 0xFE, 0xFF}),
             0);
    for (bool turned : {false, true})
        CHECK_EQ(lines_differing<uint16_t>(turned ? yxarm_reverse_keyed16_lines : yxarm_keyed16_lines, turned, true,
                                           turned ? "16-bit turned keyed" : "16-bit keyed",
                                           {0, 1, 0x1234, 0x00FF, 0x7FFF, 0x8000, 0xFF00, 0xFFFF}),
                 0);
    CHECK_EQ(lines_differing<uint8_t>(turned8_lines, true, false, "8-bit turned", {0x5A}), 0);
    CHECK_EQ(lines_differing<uint16_t>(turned16_lines, true, false, "16-bit turned", {0x5A5A}), 0);
}
