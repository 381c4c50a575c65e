// Drawing, text and palette calls with the arguments a hostile caller would
// pass: a surface of the other depth, positions and sizes at the ends of the
// int range. Each call must give its result code, leave the bytes around the
// surface alone and come back at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gfx_fixture.h"
#include "test_machine.h"
#include "yxfont.h"
#include "yxgraphic.h"
#include "yxgraphic/yxgraphic_internal.h"

using namespace gfxtest;

namespace {

// Calls the drawing, text, font, clip and palette functions with extreme arguments and compares
// results, pixels and table entries with expected values. The table-driven drawing test gives each
// case a fresh guarded surface and source image, makes one call, then checks the result, the guard
// bytes and the pixels. The clip test runs pseudo-random records through a 64-bit model and
// through the library's check, which must agree. Font and palette settings live in the library
// rather than in the tests, so the fixtures boot it before each test body, and the bodies load the
// fonts or palette entries they depend on.
const int kW = 20, kH = 10;
const int kNone = -1000;  // the call has no result
const int kMax = INT_MAX, kMin = INT_MIN;

// Casts away const so that string literals fit the text parameters. The literals are read-only, so
// a call given this pointer must not write through it. The bytes \xB0\xA1 in the texts are the
// two-byte EUC-KR code of 가.
unsigned char* M(const char* s) { return (unsigned char*)s; }

// What the surface must look like afterwards.
enum class After { Unchanged, Changed, Any };

// One row of the drawing table. The lambda in call gets the surface and a source image of the same
// depth as that surface, not of the depth the called function is made for. Wrappers around calls
// without a result return kNone.
struct Hostile {
    const char* name;
    int bpp;  // of the surface
    std::function<int(YXDRAWSURFACE*, unsigned char* src)> call;
    int expect;
    After after;
};

// Solid glyphs, so that every drawn glyph leaves ink.
struct SolidFont {
    // Glyph bits for the two fonts. An 8 x 16 cell takes 16 bytes, so 256 English glyphs fill the
    // 4096 bytes of eng exactly. The vectors belong to this object, so it has to stay alive while
    // text is drawn; the test holds it across its whole loop.
    std::vector<unsigned char> kor = std::vector<unsigned char>(1 << 16, 0xFF);
    std::vector<unsigned char> eng = std::vector<unsigned char>(1 << 12, 0xFF);
    SolidFont() {
        BGFONTINFO f{16, 16, 8, 16, 10, 25};
        YxFontInit(&f);
        YxFontResSet(kor.data(), eng.data());
    }
};

class HostileDrawing : public ::testing::Test {
protected:
    void SetUp() override { yxtest_boot_library(); }
};

TEST_F(HostileDrawing, CallsStayInsideTheSurface) {
    SolidFont font;
    // In the wrong-depth rows an 8-bit surface has 12 bytes per column, 240 in all, while a 16-bit
    // call would fill 20 per column, 400 in all, and run into the guard. In the range rows, a sum
    // of place and size shows why the value was picked: INT_MIN + INT_MAX is -1, so the rectangle
    // ends left of the surface and nothing may change, whereas 5 + INT_MAX does not fit an int and
    // would look negative if wrapped, yet that fill must still draw.
    const Hostile cases[] = {
        // ---- a call of one depth on a surface of the other
        {"RectFill16 on 8-bit", 8, [](YXDRAWSURFACE* s, unsigned char*) { return YxRectFill16(nullptr, s, 0, 0, kW, kH, 0x1234); }, YXC_DRAW_ERR_PARAM, After::Unchanged},
        {"BitBlt16 on 8-bit", 8, [](YXDRAWSURFACE* s, unsigned char* src) { return YxBitBlt16(nullptr, s, 0, 0, kW, kH, src, 0, 0, kW, kH); }, YXC_DRAW_ERR_PARAM, After::Unchanged},
        {"BitLRBlt16 on 8-bit", 8, [](YXDRAWSURFACE* s, unsigned char* src) { return YxBitLRBlt16(nullptr, s, 0, 0, kW, kH, src, 0, 0, kW, kH); }, YXC_DRAW_ERR_PARAM, After::Unchanged},
        {"BitUDBlt16 on 8-bit", 8, [](YXDRAWSURFACE* s, unsigned char* src) { return YxBitUDBlt16(nullptr, s, 0, 0, kW, kH, src, 0, 0, kW, kH); }, YXC_DRAW_ERR_PARAM, After::Unchanged},
        {"TransBlt16 on 8-bit", 8, [](YXDRAWSURFACE* s, unsigned char* src) { return YxTransBlt16(nullptr, s, 0, 0, kW, kH, src, 0, 0, kW, kH, 7); }, YXC_DRAW_ERR_PARAM, After::Unchanged},
        {"TransLRBlt16 on 8-bit", 8, [](YXDRAWSURFACE* s, unsigned char* src) { return YxTransLRBlt16(nullptr, s, 0, 0, kW, kH, src, 0, 0, kW, kH, 7); }, YXC_DRAW_ERR_PARAM, After::Unchanged},
        {"TransUDBlt16 on 8-bit", 8, [](YXDRAWSURFACE* s, unsigned char* src) { return YxTransUDBlt16(nullptr, s, 0, 0, kW, kH, src, 0, 0, kW, kH, 7); }, YXC_DRAW_ERR_PARAM, After::Unchanged},
        {"RectDraw16 on 8-bit", 8, [](YXDRAWSURFACE* s, unsigned char*) { YxRectDraw16(s, 0, 0, kW - 1, kH - 1, 0x1234); return kNone; }, kNone, After::Unchanged},
        {"CharOut16 on 8-bit", 8, [](YXDRAWSURFACE* s, unsigned char*) { YxCharOut16(nullptr, s, 0, 0, M("AB\xB0\xA1"), 0x1234); return kNone; }, kNone, After::Unchanged},
        {"TextOut16 on 8-bit", 8, [](YXDRAWSURFACE* s, unsigned char*) { YxTextOut16(nullptr, s, 0, 0, M("AB\nCD"), 0x1234); return kNone; }, kNone, After::Unchanged},
        {"TextNOut16 on 8-bit", 8, [](YXDRAWSURFACE* s, unsigned char*) { YxTextNOut16(nullptr, s, 0, 0, M("ABCD"), 1, 2, 0x1234); return kNone; }, kNone, After::Unchanged},
        {"RectFill on 16-bit", 16, [](YXDRAWSURFACE* s, unsigned char*) { return YxRectFill(nullptr, s, 0, 0, kW, kH, 9); }, YXC_DRAW_ERR_PARAM, After::Unchanged},
        {"BitBlt on 16-bit", 16, [](YXDRAWSURFACE* s, unsigned char* src) { return YxBitBlt(nullptr, s, 0, 0, kW, kH, src, 0, 0, kW, kH); }, YXC_DRAW_ERR_PARAM, After::Unchanged},
        {"TransUDBlt on 16-bit", 16, [](YXDRAWSURFACE* s, unsigned char* src) { return YxTransUDBlt(nullptr, s, 0, 0, kW, kH, src, 0, 0, kW, kH, 7); }, YXC_DRAW_ERR_PARAM, After::Unchanged},
        {"CharOut on 16-bit", 16, [](YXDRAWSURFACE* s, unsigned char*) { YxCharOut(nullptr, s, 0, 0, M("AB"), 9); return kNone; }, kNone, After::Unchanged},
        // ---- the same calls on their own depth still draw
        {"RectFill16 on 16-bit", 16, [](YXDRAWSURFACE* s, unsigned char*) { return YxRectFill16(nullptr, s, 0, 0, kW, kH, 0x1234); }, YXC_DRAW_OK, After::Changed},
        {"CharOut16 on 16-bit", 16, [](YXDRAWSURFACE* s, unsigned char*) { YxCharOut16(nullptr, s, 0, 0, M("AB"), 0x1234); return kNone; }, kNone, After::Changed},
        // ---- up-down blits at the ends of the int range
        {"BitUDBlt dx INT_MAX", 8, [](YXDRAWSURFACE* s, unsigned char* src) { return YxBitUDBlt(nullptr, s, kMax - 2, 0, kW, kH, src, 0, 0, kW, kH); }, 0, After::Unchanged},
        {"BitUDBlt dy INT_MAX", 8, [](YXDRAWSURFACE* s, unsigned char* src) { return YxBitUDBlt(nullptr, s, 0, kMax - 2, kW, kH, src, 0, 0, kW, kH); }, 0, After::Unchanged},
        {"BitUDBlt dx INT_MIN", 8, [](YXDRAWSURFACE* s, unsigned char* src) { return YxBitUDBlt(nullptr, s, kMin, kMin, kMax, kMax, src, 0, 0, kW, kH); }, 0, After::Unchanged},
        {"BitUDBlt16 dx INT_MAX", 16, [](YXDRAWSURFACE* s, unsigned char* src) { return YxBitUDBlt16(nullptr, s, kMax, 0, kW, kH, src, 0, 0, kW, kH); }, 0, After::Unchanged},
        {"BitUDBlt16 dy INT_MAX", 16, [](YXDRAWSURFACE* s, unsigned char* src) { return YxBitUDBlt16(nullptr, s, 0, kMax, kW, kH, src, 0, 0, kW, kH); }, 0, After::Unchanged},
        {"TransUDBlt sx INT_MAX", 8, [](YXDRAWSURFACE* s, unsigned char* src) { return YxTransUDBlt(nullptr, s, 0, 0, kW, kH, src, kMax, kMax, kMin, kMin, 7); }, 0, After::Unchanged},
        {"BitUDBlt huge size", 8, [](YXDRAWSURFACE* s, unsigned char* src) { return YxBitUDBlt(nullptr, s, -3, -3, kMax, kMax, src, 0, 0, kW, kH); }, 1, After::Changed},
        // ---- checked blits at the ends of the int range
        {"BitBlt dx INT_MAX", 8, [](YXDRAWSURFACE* s, unsigned char* src) { return YxBitBlt(nullptr, s, kMax, kMax, kW, kH, src, 0, 0, kW, kH); }, 0, After::Unchanged},
        {"BitLRBlt sx INT_MAX", 8, [](YXDRAWSURFACE* s, unsigned char* src) { return YxBitLRBlt(nullptr, s, 0, 0, kMax, kMax, src, kMax, kMax, kMin, kMin); }, 0, After::Unchanged},
        {"TransBlt16 INT_MIN", 16, [](YXDRAWSURFACE* s, unsigned char* src) { return YxTransBlt16(nullptr, s, kMin, kMin, kMax, kMax, src, 0, 0, kW, kH, 7); }, YXC_DRAW_ERR_UNKNOWN, After::Unchanged},
        // ---- fills and outlines at the ends of the int range
        {"RectFill near INT_MAX", 8, [](YXDRAWSURFACE* s, unsigned char*) { return YxRectFill(nullptr, s, kMax - 1, kMax - 1, kMax, kMax, 9); }, YXC_DRAW_ERR_UNKNOWN, After::Unchanged},
        {"RectFill16 near INT_MAX", 16, [](YXDRAWSURFACE* s, unsigned char*) { return YxRectFill16(nullptr, s, 5, 5, kMax, kMax, 9); }, YXC_DRAW_OK, After::Changed},
        {"RectFill INT_MIN", 8, [](YXDRAWSURFACE* s, unsigned char*) { return YxRectFill(nullptr, s, kMin, kMin, kMax, kMax, 9); }, YXC_DRAW_ERR_UNKNOWN, After::Unchanged},
        {"RectFill INT_MIN size", 8, [](YXDRAWSURFACE* s, unsigned char*) { return YxRectFill(nullptr, s, kMax, kMax, kMin, kMin, 9); }, YXC_DRAW_ERR_UNKNOWN, After::Unchanged},
        {"RectDraw whole range", 8, [](YXDRAWSURFACE* s, unsigned char*) { YxRectDraw(s, kMin, kMin, kMax, kMax, 9); return kNone; }, kNone, After::Unchanged},
        {"RectDraw16 whole range", 16, [](YXDRAWSURFACE* s, unsigned char*) { YxRectDraw16(s, kMax, kMax, kMin, kMin, 9); return kNone; }, kNone, After::Unchanged},
        {"RectDraw to INT_MAX", 8, [](YXDRAWSURFACE* s, unsigned char*) { YxRectDraw(s, 0, 0, kMax, kMax, 9); return kNone; }, kNone, After::Changed},
        {"EllipseDraw on 16-bit", 16, [](YXDRAWSURFACE* s, unsigned char*) { YxEllipseDraw(s, 2, 2, 8, 6, 9); return kNone; }, kNone, After::Unchanged},
        {"EllipseDraw16 on 8-bit", 8, [](YXDRAWSURFACE* s, unsigned char*) { YxEllipseDraw16(s, 2, 2, 8, 6, 9); return kNone; }, kNone, After::Unchanged},
        {"EllipseDraw at INT_MAX", 8, [](YXDRAWSURFACE* s, unsigned char*) { YxEllipseDraw(s, kMax, kMax, kMax, kMax, 9); return kNone; }, kNone, After::Unchanged},
        {"EllipseDraw16 at INT_MIN", 16, [](YXDRAWSURFACE* s, unsigned char*) { YxEllipseDraw16(s, kMin, kMin, kMin, kMin, 9); return kNone; }, kNone, After::Unchanged},
        {"LineDraw16 whole range", 16, [](YXDRAWSURFACE* s, unsigned char*) { YxLineDraw16(s, kMin, kMin, kMax, kMax, 9); return kNone; }, kNone, After::Any},
        // ---- text at the ends of the int range
        {"CharOut at INT_MAX", 8, [](YXDRAWSURFACE* s, unsigned char*) { YxCharOut(nullptr, s, kMax - 3, kMax - 3, M("ABC\xB0\xA1"), 9); return kNone; }, kNone, After::Unchanged},
        {"CharOut at INT_MIN", 8, [](YXDRAWSURFACE* s, unsigned char*) { YxCharOut(nullptr, s, kMin, kMin, M("ABC\xB0\xA1"), 9); return kNone; }, kNone, After::Unchanged},
        {"TextOut at INT_MAX", 8, [](YXDRAWSURFACE* s, unsigned char*) { YxTextOut(nullptr, s, kMax - 3, kMax - 3, M("AB\nCD\tE"), 9); return kNone; }, kNone, After::Unchanged},
        {"TextOut16 at INT_MIN", 16, [](YXDRAWSURFACE* s, unsigned char*) { YxTextOut16(nullptr, s, kMin, kMin, M("AB\nCD"), 9); return kNone; }, kNone, After::Unchanged},
        {"TextNOut huge count", 8, [](YXDRAWSURFACE* s, unsigned char*) { YxTextNOut(nullptr, s, 0, 0, M("AB"), 0, kMax, 9); return kNone; }, kNone, After::Any},
    };
    // The checks in this loop are EXPECTs, so a failing row is reported under its name and the
    // remaining rows still run.
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.name);
        // The fill 0x11 differs from the drawing colour 9 and, read as the 16-bit pixel 0x1111,
        // from 0x1234, so drawn pixels stand out from the background.
        GuardedSurface g(kW, kH, c.bpp, 0x11);
        // Neighbouring pixels differ, and the low four bits run from 1 to 10 down a column, so no
        // source pixel is 0 even when cut to 8 bits. The transparent colour 7 of the Trans calls
        // does occur, at x = 0, y = 6.
        Image src(kW, kH, c.bpp, [](int x, int y) { return (unsigned)(x * 16 + y + 1); });
        std::vector<unsigned char> before = g.snapshot();
        int got = c.call(&g.s, src.data.data());
        // For rows with kNone this holds by construction; they are judged by the guards and the
        // pixels alone.
        EXPECT_EQ(got, c.expect);
        EXPECT_TRUE(g.guards_intact());
        if (c.after == After::Unchanged) {
            // The snapshot includes the padding of each column. At 8 bits a column is 10 pixels in
            // 12 bytes, so a write to the 2 spare bytes fails here although no pixel shows it.
            EXPECT_EQ(g.snapshot(), before);
        } else if (c.after == After::Changed) {
            // Rows marked Any reach neither branch: their pixels are left open and only the result
            // and the guards count.
            EXPECT_NE(g.snapshot(), before);
        }
    }
}

// An outline reaching to INT_MAX draws its top row and left column only.
TEST_F(HostileDrawing, OutlineToTheEndOfTheRangeKeepsItsVisibleEdges) {
    GuardedSurface g(kW, kH, 8, 0);
    YxRectDraw(&g.s, 2, 3, kMax, kMax, 9);
    for (int x = 0; x < kW; x++)
        for (int y = 0; y < kH; y++) {
            // The right and bottom edges lie at INT_MAX, off the surface. What remains is row 3
            // from x = 2 to 19 and column 2 from y = 3 to 9, 24 pixels with the shared corner
            // counted once.
            bool edge = (y == 3 && x >= 2) || (x == 2 && y >= 3);
            ASSERT_EQ(get_px(g.s, x, y), edge ? 9u : 0u) << x << "," << y;
        }
    EXPECT_TRUE(g.guards_intact());
}

// Font sizes and gaps anywhere in the int range: the metrics and the output
// neither wrap nor draw outside the surface.
TEST_F(HostileDrawing, FontValuesAtTheEndsOfTheRange) {
    // The same 4096 bytes serve as both the Korean and the English glyphs, and they outlive every
    // round of the loop.
    std::vector<unsigned char> res(1 << 12, 0xFF);
    const BGFONTINFO fonts[] = {
        {kMax, kMax, kMax, kMax, kMax, kMax},
        {8, 16, 8, 16, kMax, kMin},
        {kMin, kMin, kMin, kMin, kMin, kMin},
        {16, 16, 8, 16, kMin, kMax},
    };
    for (const BGFONTINFO& f0 : fonts) {
        // The working copy keeps the const table as written, whatever YxFontInit does through the
        // pointer.
        BGFONTINFO f = f0;
        YxFontInit(&f);
        YxFontResSet(res.data(), res.data());
        // A wrapped sum would show as a negative width: INT_MAX + INT_MAX wraps to -2. The height
        // call below is only run, its result is not checked.
        EXPECT_GE(YxTextWidthGet(M("AB\xB0\xA1\nC")), 0);
        YxTextHeightGet(M("A\r\nB\n\nC"));
        GuardedSurface g(kW, kH, 8, 0);
        YxCharOut(nullptr, &g.s, 0, 0, M("AB"), 9);
        YxTextOut(nullptr, &g.s, 0, 0, M("AB\nC\tD"), 9);
        // Whether any ink appears is left open, because with such sizes a glyph may or may not
        // reach the surface.
        EXPECT_TRUE(g.guards_intact());
    }
}

// The firmware's clip check on records at the edges of its 32-bit path
// (every field below 2^28) and past them, against the model: the piece
// [dx, dx + w) x [dy, dy + h), its size cut to the image, met with the
// clip rectangle and turned into buffer coordinates, all in 64 bits.
namespace {

// Holds eight ints and therefore no padding, which is what lets the test compare two of these with
// memcmp. The order of the members must match both brace lists that fill it.
struct ClipWant {
    int flag, dx, dy, width, height, sx, sy, sw;
};

// Screen x and y swap places in the result, because a buffer line is a screen column stored from
// the bottom up. For an 8 x 4 piece at (5, 3) from the corner of a 20 x 10 image, with buf_h 10
// and the clip at 0, 0, 20, 10, x runs 5 to 13 and y 3 to 7. That gives dx = 10 - 7 = 3, dy = 5,
// width 4, height 8, sx = 10 - 0 - 4 = 6, sy 0 and, at one byte per pixel, sw 12.
ClipWant clip_model(const _YXCLIP& c, int bytes_per_pixel) {
    // A negative source place is raised to 0 without shortening the piece or moving its target: sx
    // = -5 with width 8 still gives 8 columns from column 0.
    const long long sx = c.sx < 0 ? 0 : c.sx, sy = c.sy < 0 ? 0 : c.sy;
    const long long w = std::min<long long>(c.width, (long long)c.sw - sx);
    const long long h = std::min<long long>(c.height, (long long)c.sh - sy);
    const long long x0 = std::max<long long>(c.dx, c.clip_l), x1 = std::min<long long>((long long)c.dx + w, c.clip_r);
    const long long y0 = std::max<long long>(c.dy, c.clip_t), y1 = std::min<long long>((long long)c.dy + h, c.clip_b);
    if (w <= 0 || h <= 0 || x1 <= x0 || y1 <= y0) return ClipWant{0, 0, 0, 0, 0, 0, 0, 0};
    // When mirrored, what is cut at the right of the target comes off the left of the source. With
    // dx = 15, w = 8 and clip_r = 20, the target columns 15 to 19 show source columns 7 down to 3,
    // so src_x is 15 + 8 - 20 = 3; unmirrored it would be 0.
    const long long src_x = sx + (c.flagflip ? (long long)c.dx + w - x1 : x0 - c.dx);
    const long long src_y = sy + (y0 - c.dy);
    // Values too large for an int keep their low 32 bits. With sh = INT_MAX at two bytes per pixel
    // the line size comes to 2^32, so sw becomes 0, and the library has to give the same.
    return ClipWant{1,
                    (int)(c.buf_h - y1),
                    (int)x0,
                    (int)(y1 - y0),
                    (int)(x1 - x0),
                    (int)(c.sh - src_y - (y1 - y0)),
                    (int)src_x,
                    (int)(((long long)c.sh * bytes_per_pixel + 3) & ~3ll)};
}

}  // namespace

TEST_F(HostileDrawing, ClipCheckFollowsTheModelAtThe32BitEdge) {
    // The first seven values keep a record on the 32-bit path, the next
    // three are just past it. In half the rounds the places come from the
    // first ten and the sizes and far edges from their large ones, so that
    // many records leave a piece; in the others every field comes from all
    // the values.
    const int edge = 1 << 28;
    // Index ranges carry meaning here: pick(0, 10) can give 0 to 2^30 - 1 and pick(3, 10) 40 to
    // 2^30 - 1, so the negative values and those from 2^30 up appear only in wide rounds. Moving
    // or inserting an entry means adjusting those bounds.
    const int values[] = {0,         1,         5,    40,   edge / 2, edge - 40, edge - 1, edge,
                          1 << 29,   (1 << 30) - 1, 1 << 30, kMax, -1,       -5,        -edge,    kMin};
    const unsigned n = sizeof values / sizeof values[0];
    // A fixed start makes each run draw the same records, so the round number in a failure message
    // is enough to find the record again.
    unsigned seed = 77;
    auto pick = [&](unsigned from, unsigned to) {
        // Unsigned arithmetic wraps by definition. The low bits of such a generator repeat after a
        // few steps, so the index is taken from bit 8 upwards; without the shift, the remainder by
        // 16 would cycle every 16 draws.
        seed = seed * 1103515245u + 12345u;
        return values[from + (seed >> 8) % (to - from)];
    };
    int drawn = 0;
    for (int round = 0; round < 100000; round++) {
        _YXCLIP c{};
        // Bits 0, 1 and 2 of the round choose mirroring, pixel size and value range independently,
        // so each of the eight combinations gets 12500 of the 100000 rounds.
        const bool wide = round & 4;
        for (int* place : {&c.dx, &c.dy, &c.sx, &c.sy, &c.clip_l, &c.clip_t}) *place = pick(0, wide ? n : 10);
        for (int* size : {&c.width, &c.height, &c.sw, &c.sh, &c.clip_r, &c.clip_b, &c.buf_h})
            *size = wide ? pick(0, n) : pick(3, 10);
        c.flagflip = (int)(round & 1);
        const int bytes = round & 2 ? 2 : 1;
        // The model has to run first, because the clip check writes its answer into the same
        // record and so destroys the input.
        const ClipWant want = clip_model(c, bytes);
        if (bytes == 2) _YxClipCheck16(&c);
        else _YxClipCheck(&c);
        ASSERT_EQ(c.flag, want.flag) << "round " << round;
        // For an empty piece only the flag is compared; the other fields of the record may hold
        // anything.
        if (!want.flag) continue;
        drawn++;
        const ClipWant got{c.flag, c.dx, c.dy, c.width, c.height, c.sx, c.sy, c.sw};
        ASSERT_EQ(0, memcmp(&got, &want, sizeof got)) << "round " << round;
    }
    EXPECT_GT(drawn, 1000);  // the table gives pieces, not only empty records
}

class HostilePalette : public ::testing::Test {
protected:
    // Each test starts from a freshly initialised palette, set up after the boot, so entries
    // changed by one test do not carry into the next.
    void SetUp() override {
        yxtest_boot_library();
        YxPaletteInit();
    }
};

TEST_F(HostilePalette, EntryChangeCountsAreCutAtTheTable) {
    YX_PALETTEENTRY one[1] = {0x1234};
    unsigned before[256];
    std::memcpy(before, _yx_pal_sys, sizeof before);
    // Starting at 255 leaves room for one entry, so the count is cut to 1, which also keeps the
    // call from reading past the one-element source. The stored value has bit 0 set: 0x1234
    // becomes 0x1235.
    EXPECT_EQ(YxPaletteEntryChange(255, kMax, one, YXC_PAL_NO_REALIZE), 1);
    EXPECT_EQ(_yx_pal_sys[255], 0x1235u);
    EXPECT_EQ(std::memcmp(before, _yx_pal_sys, 255 * sizeof(unsigned)), 0);
    YX_LOGPALENTRY log[1] = {{255, 255, 255, 1}};
    EXPECT_EQ(YxPaletteEntryChangeEx(255, kMax, log, YXC_PAL_NO_REALIZE), 1);
    // Each full 8-bit channel becomes 31 in its 5-bit field, and with bit 0 set that is 0xFFFF.
    EXPECT_EQ(_yx_pal_sys[255], 0xFFFFu);
    EXPECT_EQ(YxPaletteEntryChange(kMin, 4, one, YXC_PAL_NO_REALIZE), 0);
    // A negative count at a valid start is expected to return 1, unlike the negative start above,
    // which returns 0.
    EXPECT_EQ(YxPaletteEntryChange(0, kMin, one, YXC_PAL_NO_REALIZE), 1);
}

// The field count is the expected result of the call: 256 when the fade moves the whole palette, 0
// when it already sits at the limit.
struct FadeCase {
    const char* name;
    std::function<int()> call;
    unsigned start, expect;  // every entry before and after
    int count;
};

// Steps beyond what the palette can move end at white or black at once.
TEST_F(HostilePalette, FadesStopAtSaturation) {
    // Entries hold red from bit 11, green from bit 6 and blue from bit 1, five bits each, with bit
    // 0 set even in black. Red alone at its maximum is therefore 0xF801.
    const unsigned white = 0xFFFF, black = 0x0001, mid = 16u << 11 | 16u << 6 | 16u << 1 | 1;
    // Static, so the lambdas can use it without a capture. Its mid grey lies between the limits,
    // so ending at white or black shows that the fade did not stop at the target.
    static unsigned target[256];
    for (unsigned& t : target) t = mid;
    const FadeCase cases[] = {
        {"Fade INT_MAX", [] { return YxLcdFade(kMax, target); }, black, white, 256},
        {"Fade INT_MIN", [] { return YxLcdFade(kMin, target); }, white, black, 256},
        {"Fade INT_MAX at white", [] { return YxLcdFade(kMax, target); }, white, white, 0},
        {"ChanFade INT_MIN", [] { return YxLcdChanFade(kMin, 7, nullptr); }, white, black, 256},
        {"ChanFade INT_MAX red", [] { return YxLcdChanFade(kMax, YXC_PALCHAN_RED_BIT, nullptr); }, black, 0xF801, 256},
    };
    for (const FadeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The register table is written directly, which gives each case its own start whatever the
        // case before left there.
        for (unsigned& e : _yx_pal_reg) e = c.start;
        EXPECT_EQ(c.call(), c.count);
        for (int i = 0; i < 256; i++) ASSERT_EQ(_yx_pal_reg[i], c.expect) << i;
    }
}

// A line of the panel is a column of the screen, hence the exchanged sizes. The column layout of
// the surfaces and the swapped axes in clip_model rest on the same turn.
TEST(PanelGeometry, PhysicalSizeIsTheTurnedScreen) {
    EXPECT_EQ(_YXPHYSICAL_W, YXC_LCD_HEIGHT);
    EXPECT_EQ(_YXPHYSICAL_H, YXC_LCD_WIDTH);
}

}  // namespace
