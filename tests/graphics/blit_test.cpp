// Memory surfaces, the blit model with clipping at every edge for plain,
// mirrored and transparent blits in both depths, the results table and
// rectangle fills.
#include <gtest/gtest.h>

#include <string>

#include "gfx_fixture.h"
#include "host_gfx.h"
#include "test_machine.h"
#include "yxgraphic.h"
#include "yxmem.h"

using namespace gfxtest;

namespace {

// Boots the library before each test, so the draw calls and the yx_mem_func heap are used only
// after that call.
class Graphics : public ::testing::Test {
protected:
    void SetUp() override { yxtest_boot_library(); }
};

// ---- Memory surfaces ---------------------------------------------------------

struct SurfaceSize {
    int bpp, w, h;
    // buf_w lines of buf_h pixels, each line rounded up to a multiple of 4 bytes, plus 32. A 10 x
    // 5 surface in 16 bits has 10 bytes a line, rounded to 12, so 10 * 12 + 32 = 152.
    unsigned expect_block;  // bytes asked of the heap
};

TEST_F(Graphics, MemSurfaceSizes) {
    const SurfaceSize cases[] = {
        {8, 320, 240, 320 * 240 + 32},  {16, 320, 240, 320 * 480 + 32},
        {8, 10, 5, 10 * 8 + 32},        {16, 10, 5, 10 * 12 + 32},
        {4, 3, 7, 3 * 8 + 32},  // any depth but 16 is 8-bit
        {8, 0, 0, 32},
    };
    for (const SurfaceSize& c : cases) {
        SCOPED_TRACE(std::to_string(c.bpp) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
        YXDRAWSURFACE s{};
        s.bpp = c.bpp;
        s.buf_w = c.w;
        s.buf_h = c.h;
        // The size of the block is measured from outside, as the drop in free heap across the
        // call.
        unsigned before = yx_mem_func.availablemem();
        ASSERT_EQ(YxMemSurfaceGet(&s), YXC_DRAW_OK);
        ASSERT_NE(s.o_buffer, nullptr);
        // ptbuffer is the 16-byte aligned start within the block, at most 15 bytes past o_buffer.
        EXPECT_EQ((uintptr_t)s.ptbuffer % 16, 0u);
        EXPECT_GE(s.ptbuffer, s.o_buffer);
        EXPECT_LT(s.ptbuffer, s.o_buffer + 16);
        // The block must hold every line behind the aligned start.
        unsigned taken = before - yx_mem_func.availablemem();
        EXPECT_GE(taken, c.expect_block);
        // The extra 64 bytes leave room for what the heap itself adds to a block.
        EXPECT_LT(taken, c.expect_block + 64);
        // line_bytes takes the height, because a line of these surfaces is a column; buf_w of them
        // make up the whole image.
        std::memset(s.ptbuffer, 1, (size_t)line_bytes(c.h, c.bpp) * c.w);
        // The heap handed out o_buffer, so that is the pointer to give back; ptbuffer may lie a
        // few bytes further on.
        yx_mem_func.free(s.o_buffer);
    }
}

TEST_F(Graphics, MemSurfaceFailures) {
    EXPECT_EQ(YxMemSurfaceGet(nullptr), YXC_DRAW_ERR_UNKNOWN);
    YXDRAWSURFACE s{};
    s.bpp = 8;
    s.buf_w = -1;
    s.buf_h = 10;
    EXPECT_EQ(YxMemSurfaceGet(&s), YXC_DRAW_ERR_PARAM);
    s.buf_w = 4000;
    s.buf_h = 4000;  // 16 MB, more than the test heap
    // A marker that is neither null nor a likely heap address, so that both clearing and setting
    // the field would show.
    s.ptbuffer = (unsigned char*)0x1;
    EXPECT_EQ(YxMemSurfaceGet(&s), YXC_DRAW_ERR_OUTOFMEM);
    EXPECT_EQ(s.ptbuffer, (unsigned char*)0x1) << "a failed call leaves the record";
}

// ---- The blit model ----------------------------------------------------------

enum Kind { Plain, LR, UD, Trans, TransLR, TransUD };
// Indexed by Kind, as are the rows of kResults; a new kind has to take the same place in all
// three.
const char* kKindName[] = {"plain", "lr", "ud", "trans", "translr", "transud"};

using Blit = int (*)(YXDRAWTAG*, YXDRAWSURFACE*, int, int, int, int, unsigned char*, int, int,
                     int, int, int);

// Gives all twelve blits one signature so the tests can loop over them. The plain and mirrored
// ones drop the last argument, the key, and the 8-bit transparent ones narrow it to a byte; the
// 16-bit transparent ones already fit and are returned as they are.
Blit blit_of(Kind k, int bpp) {
    if (bpp == 16) {
        switch (k) {
        case Plain: return [](YXDRAWTAG* t, YXDRAWSURFACE* s, int dx, int dy, int w, int h, unsigned char* src, int sx, int sy, int iw, int ih, int) { return YxBitBlt16(t, s, dx, dy, w, h, src, sx, sy, iw, ih); };
        case LR: return [](YXDRAWTAG* t, YXDRAWSURFACE* s, int dx, int dy, int w, int h, unsigned char* src, int sx, int sy, int iw, int ih, int) { return YxBitLRBlt16(t, s, dx, dy, w, h, src, sx, sy, iw, ih); };
        case UD: return [](YXDRAWTAG* t, YXDRAWSURFACE* s, int dx, int dy, int w, int h, unsigned char* src, int sx, int sy, int iw, int ih, int) { return YxBitUDBlt16(t, s, dx, dy, w, h, src, sx, sy, iw, ih); };
        case Trans: return YxTransBlt16;
        case TransLR: return YxTransLRBlt16;
        case TransUD: return YxTransUDBlt16;
        }
    }
    switch (k) {
    case Plain: return [](YXDRAWTAG* t, YXDRAWSURFACE* s, int dx, int dy, int w, int h, unsigned char* src, int sx, int sy, int iw, int ih, int) { return YxBitBlt(t, s, dx, dy, w, h, src, sx, sy, iw, ih); };
    case LR: return [](YXDRAWTAG* t, YXDRAWSURFACE* s, int dx, int dy, int w, int h, unsigned char* src, int sx, int sy, int iw, int ih, int) { return YxBitLRBlt(t, s, dx, dy, w, h, src, sx, sy, iw, ih); };
    case UD: return [](YXDRAWTAG* t, YXDRAWSURFACE* s, int dx, int dy, int w, int h, unsigned char* src, int sx, int sy, int iw, int ih, int) { return YxBitUDBlt(t, s, dx, dy, w, h, src, sx, sy, iw, ih); };
    case Trans: return [](YXDRAWTAG* t, YXDRAWSURFACE* s, int dx, int dy, int w, int h, unsigned char* src, int sx, int sy, int iw, int ih, int c) { return YxTransBlt(t, s, dx, dy, w, h, src, sx, sy, iw, ih, (unsigned char)c); };
    case TransLR: return [](YXDRAWTAG* t, YXDRAWSURFACE* s, int dx, int dy, int w, int h, unsigned char* src, int sx, int sy, int iw, int ih, int c) { return YxTransLRBlt(t, s, dx, dy, w, h, src, sx, sy, iw, ih, (unsigned char)c); };
    case TransUD: return [](YXDRAWTAG* t, YXDRAWSURFACE* s, int dx, int dy, int w, int h, unsigned char* src, int sx, int sy, int iw, int ih, int c) { return YxTransUDBlt(t, s, dx, dy, w, h, src, sx, sy, iw, ih, (unsigned char)c); };
    }
    // Reached only for a value outside Kind, since both switches cover all six.
    return nullptr;
}

// Results: {nothing left after clipping, drawn}.
const int kResults[6][2] = {{0, 1}, {0, 1}, {0, 1}, {3, 0}, {0, 1}, {0, 0}};

// Half-open: r and b are the first column and row outside, so r - l is the width.
struct Rect {
    int l, t, r, b;
};

// The arguments as a caller passes them, before any cutting: sx and sy may be negative, and w and
// h may ask for more than the image holds.
struct BlitArgs {
    int dx, dy, w, h, sx, sy;
};

// Applies the blit model to a copy of the surface; returns whether any
// pixel lies inside the clip rectangle.
bool model_blit(Kind k, std::vector<unsigned char>& buf, const YXDRAWSURFACE& s, const Image& img,
                const BlitArgs& a, Rect clip, unsigned key) {
    // A negative source start counts as 0 and neither shifts the destination nor shortens the
    // width. With sx -3 and w 9 on a 7-wide image, sx becomes 0 and W is 7.
    int sx = a.sx < 0 ? 0 : a.sx, sy = a.sy < 0 ? 0 : a.sy;
    // Zero or negative when the source start is at or past the image's edge; the loops then do not
    // run and the result is false.
    int W = a.w < img.w - sx ? a.w : img.w - sx;
    int H = a.h < img.h - sy ? a.h : img.h - sy;
    // The clip rectangle never reaches past the surface.
    clip.l = std::max(clip.l, 0);
    clip.t = std::max(clip.t, 0);
    clip.r = std::min(clip.r, s.buf_w);
    clip.b = std::min(clip.b, s.buf_h);
    bool any = false;
    bool trans = k == Trans || k == TransLR || k == TransUD;
    for (int i = 0; i < W; i++)
        for (int j = 0; j < H; j++) {
            int X = a.dx + i, Y = a.dy + j;
            if (X < clip.l || X >= clip.r || Y < clip.t || Y >= clip.b) continue;
            // Set before the key test: a transparent blit whose visible pixels all hold the key
            // still counts as having had something to draw.
            any = true;
            int px = sx + i, py = sy + j;
            // Mirrors within the W columns taken from the source, before the destination clip, so
            // clipping cuts the mirrored picture rather than choosing other source columns. With
            // sx 2 and W 4, i = 0 reads column 5 and i = 3 reads column 2.
            if (k == LR || k == TransLR) px = sx + W - 1 - i;
            if (k == UD || k == TransUD) py = sy + H - 1 - j;
            unsigned v = img.at(px, py);
            if (trans && v == key) continue;
            // The height is passed because it sets the length of a line, and with it where column
            // X starts.
            set_px(buf.data(), s.buf_h, s.bpp, X, Y, v);
        }
    return any;
}

// Positions around every edge and corner of a 20 x 11 surface for a 7 x 5
// image, with negative and oversized source arguments mixed in.
std::vector<BlitArgs> blit_cases() {
    std::vector<BlitArgs> out;
    // For the 7-wide image, -9 lies wholly off the left, -4 and 15 straddle an edge, 19 is the
    // last column and 20 the first one outside. The rows below are chosen the same way for a
    // height of 11.
    const int xs[] = {-9, -4, 0, 6, 15, 19, 20, 26};
    const int ys[] = {-7, -2, 0, 3, 8, 10, 11, 15};
    // In order: the whole image, an inner part, a negative start with too large a size, a start in
    // the last column and row so that one pixel is left, no width, and a start just past the
    // image.
    const BlitArgs shapes[] = {{0, 0, 7, 5, 0, 0}, {0, 0, 4, 3, 2, 1}, {0, 0, 9, 9, -3, -2},
                               {0, 0, 5, 4, 6, 4}, {0, 0, 0, 3, 0, 0}, {0, 0, 3, 2, 7, 0}};
    // 8 x 8 positions with 6 shapes each make 384 cases.
    for (int x : xs)
        for (int y : ys)
            for (BlitArgs b : shapes) {
                b.dx = x;
                b.dy = y;
                out.push_back(b);
            }
    return out;
}

// has_tag false means the blit gets a null tag and clips to the surface alone.
struct TagCase {
    const char* name;
    bool has_tag;
    YXDRAWTAG tag;
};

// The tag that reaches past the surface must act like no tag, and the empty one must leave nothing
// to draw.
const TagCase kTags[] = {
    {"no tag", false, {}},
    {"inner tag", true, {0, 3, 2, 11, 6}},
    {"tag past the surface", true, {0, -5, -5, 40, 30}},
    {"empty tag", true, {0, 4, 4, 0, 0}},
};

std::string describe(Kind k, int bpp, const TagCase& t, const BlitArgs& a) {
    char buf[160];
    snprintf(buf, sizeof buf, "%s %d-bit %s: dst (%d,%d) %dx%d src (%d,%d)", kKindName[k], bpp,
             t.name, a.dx, a.dy, a.w, a.h, a.sx, a.sy);
    return buf;
}

TEST_F(Graphics, BlitsFollowTheModelAtEveryEdge) {
    const unsigned key8 = 7, key16 = 0x1234;
    for (int bpp : {8, 16}) {
        unsigned key = bpp == 16 ? key16 : key8;
        // Distinct values per pixel, with the key on a diagonal.
        Image img(7, 5, bpp, [&](int x, int y) {
            // The other values stay clear of the key: 8-bit ones run from 20 up to 20 + 6 * 8 + 4
            // = 72, 16-bit ones start at 0x8000. Only these diagonals are transparent.
            if ((x + y) % 3 == 0) return key;
            return bpp == 16 ? 0x8000u + (unsigned)(x * 16 + y) : 20u + (unsigned)(x * 8 + y);
        });
        for (int k = Plain; k <= TransUD; k++)
            for (const TagCase& t : kTags)
                for (const BlitArgs& a : blit_cases()) {
                    GuardedSurface g(20, 11, bpp, 3);
                    // The model draws on this copy, so pixels the blit should leave alone are
                    // compared as well.
                    std::vector<unsigned char> expect = g.snapshot();
                    Rect clip = t.has_tag ? Rect{t.tag.clip_x, t.tag.clip_y, t.tag.clip_x + t.tag.clip_w,
                                                 t.tag.clip_y + t.tag.clip_h}
                                          : Rect{0, 0, 20, 11};
                    bool any = model_blit((Kind)k, expect, g.s, img, a, clip, key);
                    // A copy, because the blits take a pointer to a non-const tag and kTags is
                    // const.
                    YXDRAWTAG tag = t.tag;
                    int rc = blit_of((Kind)k, bpp)(t.has_tag ? &tag : nullptr, &g.s, a.dx, a.dy, a.w,
                                                   a.h, img.data.data(), a.sx, a.sy, img.w, img.h,
                                                   (int)key);
                    std::string what = describe((Kind)k, bpp, t, a);
                    ASSERT_EQ(g.snapshot(), expect) << what;
                    ASSERT_TRUE(g.guards_intact()) << what;
                    // The codes differ by kind: Plain gives 1 when drawn and 0 when nothing is
                    // left, Trans gives 0 and 3, and TransUD gives 0 both ways.
                    ASSERT_EQ(rc, kResults[k][any ? 1 : 0]) << what;
                }
    }
}

// Blits of columns long enough for the vector paths (a column is one line
// of these buffers): every length from 1 to 100 pixels, starting at rows
// that put the first destination pixel at many alignments, every kind in
// both depths, with each width of vectors, against the model.
TEST_F(Graphics, BlitsOfLongColumnsFollowTheModel) {
    struct Depth {
        int bpp;
        unsigned key;
    };
    for (int vectors : {0, 1, 2}) {
        yxhost_gfx_limit_vectors(vectors);
        for (const Depth d : {Depth{8, 7u}, Depth{16, 0x1234u}}) {
            Image img(3, 100, d.bpp, [&](int x, int y) {
                if ((x + y) % 5 == 0) return d.key;
                // The remainder keeps 8-bit values within 20 to 219, so they fit a byte and never
                // equal the key 7. In 16 bits the step of 128 exceeds the 100 rows, so no two
                // pixels share a value.
                return d.bpp == 16 ? 0x8000u + (unsigned)(x * 128 + y) : 20u + (unsigned)(x * 70 + y) % 200;
            });
            for (int k = Plain; k <= TransUD; k++)
                for (int h = 1; h <= 100; h++)
                    for (int dy : {0, 1, 5, 16, 31}) {
                        // 140 rows hold the lowest case, 31 + 100 = 131, so no blit here is
                        // clipped.
                        GuardedSurface g(4, 140, d.bpp, 3);
                        std::vector<unsigned char> expect = g.snapshot();
                        // The source always ends at the image's last row: h 1 reads row 99, h 100
                        // starts at row 0. The source start therefore moves with the length too.
                        // Column 0 of the surface stays untouched.
                        const BlitArgs a{1, dy, 3, h, 0, 100 - h};
                        model_blit((Kind)k, expect, g.s, img, a, Rect{0, 0, 4, 140}, d.key);
                        blit_of((Kind)k, d.bpp)(nullptr, &g.s, a.dx, a.dy, a.w, a.h, img.data.data(), a.sx, a.sy,
                                          img.w, img.h, (int)d.key);
                        const std::string what =
                            describe((Kind)k, d.bpp, kTags[0], a) + ", vectors up to level " + std::to_string(vectors);
                        ASSERT_EQ(g.snapshot(), expect) << what;
                        ASSERT_TRUE(g.guards_intact()) << what;
                    }
        }
    }
    // The limit outlives this test, so it is put back to the highest level used here for the tests
    // that follow.
    yxhost_gfx_limit_vectors(2);
}

// Surface and source are each left out in turn; all twelve blits must answer 3, even those that
// give 0 when clipping leaves nothing.
TEST_F(Graphics, NullSurfaceOrSourceGivesUnknown) {
    GuardedSurface g(8, 8, 8);
    unsigned char src[64] = {};
    for (int bpp : {8, 16})
        for (int k = Plain; k <= TransUD; k++) {
            Blit b = blit_of((Kind)k, bpp);
            EXPECT_EQ(b(nullptr, nullptr, 0, 0, 4, 4, src, 0, 0, 4, 4, 0), 3) << kKindName[k];
            EXPECT_EQ(b(nullptr, &g.s, 0, 0, 4, 4, nullptr, 0, 0, 4, 4, 0), 3) << kKindName[k];
        }
    EXPECT_EQ(YxRectFill(nullptr, nullptr, 0, 0, 1, 1, 1), 3);
    EXPECT_EQ(YxRectFill16(nullptr, nullptr, 0, 0, 1, 1, 1), 3);
}

// The worked examples, checked pixel by pixel.
TEST_F(Graphics, BlitExamples) {
    // Values run from 1 to 100, so a 0 on the surface always means a pixel that was not drawn.
    Image img(10, 10, 8, [](int x, int y) { return (unsigned)(x * 10 + y + 1); });
    {
        // A 10 x 10 blit at (-5, 0) shows the right 5 columns at x 0 to 4.
        GuardedSurface g(20, 20, 8);
        EXPECT_EQ(YxBitBlt(nullptr, &g.s, -5, 0, 10, 10, img.data.data(), 0, 0, 10, 10), 1);
        for (int x = 0; x < 5; x++) EXPECT_EQ(get_px(g.s, x, 3), img.at(x + 5, 3));
        EXPECT_EQ(get_px(g.s, 5, 3), 0u);
    }
    {
        // sx -4 copies from source column 0 to dx.
        GuardedSurface g(20, 20, 8);
        YxBitBlt(nullptr, &g.s, 2, 2, 3, 3, img.data.data(), -4, 0, 10, 10);
        EXPECT_EQ(get_px(g.s, 2, 2), img.at(0, 0));
        EXPECT_EQ(get_px(g.s, 1, 2), 0u);
    }
    {
        // Up-down, clipped at the top by 3 rows: rows sy + H - 4 down to sy.
        GuardedSurface g(20, 20, 8);
        YXDRAWTAG tag{0, 0, 3, 20, 17};
        YxBitUDBlt(&tag, &g.s, 0, 0, 10, 8, img.data.data(), 0, 1, 10, 10);
        EXPECT_EQ(get_px(g.s, 4, 2), 0u);
        // H stays 8, as 9 rows are left from row 1. Destination row 3 reads source row 1 + 7 - 3 =
        // 5.
        EXPECT_EQ(get_px(g.s, 4, 3), img.at(4, 1 + 8 - 4));
        EXPECT_EQ(get_px(g.s, 4, 7), img.at(4, 1));
        // Clipped at the bottom by 3 rows: rows sy + H - 1 down to sy + 3.
        GuardedSurface h(20, 5, 8);
        // Here the surface itself, 5 rows high, does the clipping: row 4 reads source row 1 + 7 -
        // 4 = 4.
        YxBitUDBlt(nullptr, &h.s, 0, 0, 10, 8, img.data.data(), 0, 1, 10, 10);
        EXPECT_EQ(get_px(h.s, 4, 0), img.at(4, 1 + 8 - 1));
        EXPECT_EQ(get_px(h.s, 4, 4), img.at(4, 1 + 3));
    }
}

// ---- Rectangles and ellipses -------------------------------------------------

struct FillCase {
    int dx, dy, w, h;
    bool tag;
    int rc;
};

TEST_F(Graphics, RectFillClipsAndReports) {
    // A width of 0 inside the surface still gives 0, while a negative height, or a rectangle
    // wholly outside the surface or the tag, gives 3.
    const FillCase cases[] = {
        {2, 3, 5, 4, false, 0},    {-3, -2, 6, 6, false, 0}, {15, 8, 10, 10, false, 0},
        {0, 0, 0, 5, false, 0},    {4, 4, 3, -1, false, 3},  {25, 2, 3, 3, false, 3},
        {-10, 2, 5, 3, false, 3},  {1, 1, 18, 9, true, 0},   {0, 0, 2, 2, true, 3},
        {-5, -5, 40, 40, false, 0},
    };
    const YXDRAWTAG tag{0, 3, 2, 11, 6};
    for (int bpp : {8, 16})
        for (const FillCase& c : cases) {
            SCOPED_TRACE(std::to_string(bpp) + ": " + std::to_string(c.dx) + "," + std::to_string(c.dy) +
                         " " + std::to_string(c.w) + "x" + std::to_string(c.h) + (c.tag ? " tag" : ""));
            GuardedSurface g(20, 11, bpp, 1);
            std::vector<unsigned char> expect = g.snapshot();
            // The tag as a half-open rectangle: 3 + 11 = 14 and 2 + 6 = 8.
            Rect clip = c.tag ? Rect{3, 2, 14, 8} : Rect{0, 0, 20, 11};
            unsigned color = bpp == 16 ? 0xBEEF : 0x5A;
            // Runs zero times for the empty and outside cases, which leaves expect as the
            // untouched snapshot.
            for (int x = std::max(c.dx, clip.l); x < std::min(c.dx + c.w, clip.r); x++)
                for (int y = std::max(c.dy, clip.t); y < std::min(c.dy + c.h, clip.b); y++)
                    set_px(expect.data(), 11, bpp, x, y, color);
            YXDRAWTAG t = tag;
            int rc = bpp == 16 ? YxRectFill16(c.tag ? &t : nullptr, &g.s, c.dx, c.dy, c.w, c.h, (int)color)
                               : YxRectFill(c.tag ? &t : nullptr, &g.s, c.dx, c.dy, c.w, c.h,
                                            (unsigned char)color);
            EXPECT_EQ(rc, c.rc);
            EXPECT_EQ(g.snapshot(), expect);
            EXPECT_TRUE(g.guards_intact());
        }
}

// Draws one rectangle on a fresh surface and returns its bytes. The guards are checked here, so a
// call whose result is dropped still tests for writes outside.
std::vector<unsigned char> outline(int bpp, int l, int t, int r, int b) {
    GuardedSurface g(20, 11, bpp);
    if (bpp == 16) YxRectDraw16(&g.s, l, t, r, b, 0x7777);
    else YxRectDraw(&g.s, l, t, r, b, 9);
    EXPECT_TRUE(g.guards_intact());
    return g.snapshot();
}

TEST_F(Graphics, RectDrawIsTheInclusiveBorder) {
    for (int bpp : {8, 16}) {
        // Opposite corners may come in either order.
        EXPECT_EQ(outline(bpp, 10, 10, 5, 5), outline(bpp, 5, 5, 10, 10));
        GuardedSurface g(20, 11, bpp);
        g.mem.assign(g.mem.size(), GuardedSurface::kGuardByte);
        std::vector<unsigned char> got = outline(bpp, 2, 1, 8, 6);
        for (int x = 0; x < 20; x++)
            for (int y = 0; y < 11; y++) {
                // Unlike Rect, the right and bottom values belong to the drawing: column 8 and row
                // 6 are inked.
                bool border = (x == 2 || x == 8) && y >= 1 && y <= 6;
                border = border || ((y == 1 || y == 6) && x >= 2 && x <= 8);
                EXPECT_EQ(get_px(got.data(), 11, bpp, x, y) != 0, border) << x << "," << y;
            }
        // Partly outside the surface: clipped, nothing written outside.
        outline(bpp, -3, -3, 30, 30);
    }
}

// Lists the non-zero pixels column by column. The fixed order lets two surfaces of different depth
// be compared by position, whatever their colours.
std::vector<std::pair<int, int>> ink(const YXDRAWSURFACE& s) {
    std::vector<std::pair<int, int>> out;
    for (int x = 0; x < s.buf_w; x++)
        for (int y = 0; y < s.buf_h; y++)
            if (get_px(s, x, y)) out.push_back({x, y});
    return out;
}

TEST_F(Graphics, EllipseOutline) {
    struct Case {
        int x, y, w, h;
    };
    // Besides an ordinary one: a single point, a flat line, one whose four tips all lie off the
    // surface, and one with odd sizes.
    const Case cases[] = {{2, 2, 20, 12}, {5, 5, 1, 1}, {0, 3, 24, 0}, {-10, -6, 40, 30}, {4, 2, 7, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " " + std::to_string(c.w) + "x" +
                     std::to_string(c.h));
        GuardedSurface g8(30, 20, 8), g16(30, 20, 16);
        YxEllipseDraw(&g8.s, c.x, c.y, c.w, c.h, 1);
        YxEllipseDraw16(&g16.s, c.x, c.y, c.w, c.h, 0x4321);
        EXPECT_TRUE(g8.guards_intact());
        EXPECT_TRUE(g16.guards_intact());
        // The 16-bit call draws the same outline as the 8-bit one.
        EXPECT_EQ(ink(g8.s), ink(g16.s));
        // Halves round down: 7 x 9 at (4, 2) gives a = 3, b = 4 and the centre (7, 6), so the
        // outline spans columns 4 to 10 and rows 2 to 10.
        int a = c.w / 2, b = c.h / 2, cx = c.x + a, cy = c.y + b;
        // A position off the surface counts as drawn, since clipping hides it; otherwise the tip
        // and symmetry checks would fail for the oversized ellipse.
        auto on = [&](int x, int y) { return x < 0 || y < 0 || x >= 30 || y >= 20 || get_px(g8.s, x, y) == 1; };
        EXPECT_TRUE(on(cx + a, cy) && on(cx - a, cy) && on(cx, cy + b) && on(cx, cy - b));
        for (auto [x, y] : ink(g8.s)) {
            // Symmetric, and within the bounding box.
            EXPECT_TRUE(on(2 * cx - x, y) && on(x, 2 * cy - y));
            EXPECT_LE(std::abs(x - cx), a);
            EXPECT_LE(std::abs(y - cy), b);
        }
    }
}

TEST_F(Graphics, SixteenBitFillPassesTheRoundedLine) {
    // 16-bit rows of a 240-high surface are 480 bytes: a fill of the last
    // column must land in the last line.
    YXDRAWSURFACE s{};
    s.bpp = 16;
    s.buf_w = 320;
    s.buf_h = 240;
    ASSERT_EQ(YxMemSurfaceGet(&s), YXC_DRAW_OK);
    std::memset(s.ptbuffer, 0, 320 * 480);
    // Column 319 starts at byte 319 * 480 = 153120, the last 480 of the 153600 cleared above.
    EXPECT_EQ(YxRectFill16(nullptr, &s, 319, 0, 1, 240, 0xF00F), 0);
    EXPECT_EQ(get_px(s, 319, 0), 0xF00Fu);
    EXPECT_EQ(get_px(s, 319, 239), 0xF00Fu);
    // The neighbouring column must stay empty, which a wrong line length would break.
    EXPECT_EQ(get_px(s, 318, 120), 0u);
    yx_mem_func.free(s.o_buffer);
}

}  // namespace
