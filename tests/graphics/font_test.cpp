// Font state, text metrics, glyph composition, glyph placement and the
// layout of the text output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx_fixture.h"
#include "host_gfx.h"
#include "test_machine.h"
#include "yxfont.h"
#include "yxmem.h"

using namespace gfxtest;

namespace {

const unsigned char* U(const char* s) { return (const unsigned char*)s; }
unsigned char* M(const char* s) { return (unsigned char*)s; }

// Korean 16 x 16, English 8 x 16, gaps 10 % and 25 %: chargap 1, linegap 4.
void standard_font() {
    BGFONTINFO f{16, 16, 8, 16, 10, 25};
    YxFontInit(&f);
}

TEST(FontMetrics, InitConvertsTheGaps) {
    standard_font();
    BGFONTINFO got{};
    YxSysFontGet(&got);
    EXPECT_EQ(got.kor_w, 16);
    EXPECT_EQ(got.eng_w, 8);
    EXPECT_EQ(got.chargap, 1);
    EXPECT_EQ(got.linegap, 4);
    // English wider than Korean: the gap follows the English width.
    BGFONTINFO wide{10, 12, 20, 8, 50, 100};
    YxFontInit(&wide);
    YxSysFontGet(&got);
    EXPECT_EQ(got.chargap, 10);
    EXPECT_EQ(got.linegap, 12);
}

struct Metric {
    const char* text;
    int width, height, len;
};

TEST(FontMetrics, WidthHeightAndLength) {
    standard_font();
    const Metric cases[] = {
        {"", 0, 0, 0},
        {"AB", 19, 16, 2},
        {"\xB0\xA1" "A", 27, 16, 2},
        {"AB\nCDE", 28, 36, 5},
        {"\n", 0, 36, 1},
        {"A\nB", 19 - 9, 36, 2},
        {"A\r\nB", 10, 56, 2},
        {"\nA", 10, 36, 2},
        {"\r\n\r\n", 0, 96, 1},
        {"\xB0\n", 18, 16, 1},  // the line feed is the second byte
        // Half a Korean character at the end is not part of the text.
        {"A\xB0", 10, 16, 1},
        {"\xC8", 0, 16, 0},
        {"AB\n\xB0", 19, 36, 2},
    };
    for (const Metric& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(YxTextWidthGet(U(c.text)), c.width);
        EXPECT_EQ(YxTextHeightGet(U(c.text)), c.height);
        EXPECT_EQ(YxTextLenGet(U(c.text)), c.len);
    }
    EXPECT_EQ(YxTextWidthGet(nullptr), 0);
}

// ---- Output, traced at the glyph service ------------------------------------

struct Drawn {
    int glyph;  // Korean glyph number, or 1000 + byte for English glyphs
    _BGFONT rec;
};

class TextOut : public ::testing::Test {
protected:
    static constexpr int kKorSize = 32, kEngSize = 16;
    std::vector<unsigned char> kor = std::vector<unsigned char>(344 * kKorSize, 0xFF);
    std::vector<unsigned char> eng = std::vector<unsigned char>(256 * kEngSize, 0xFF);
    std::vector<Drawn> drawn;

    void SetUp() override {
        yxtest_boot_library();
        standard_font();
        YxFontResSet(kor.data(), eng.data());
        yxhost_gfx_set_glyph_trace(
            [](const _BGFONT* g, void* ctx) {
                auto* self = (TextOut*)ctx;
                long k = g->sour - self->kor.data(), e = g->sour - self->eng.data();
                int id = k >= 0 && k < (long)self->kor.size() ? (int)(k / kKorSize) : 1000 + (int)(e / kEngSize);
                self->drawn.push_back({id, *g});
            },
            this);
    }
    void TearDown() override { yxhost_gfx_set_glyph_trace(nullptr, nullptr); }

    std::vector<int> glyphs() const {
        std::vector<int> out;
        for (const Drawn& d : drawn) out.push_back(d.glyph);
        return out;
    }
    // Logical top-left of an unclipped glyph on a surface of height h.
    static std::pair<int, int> where(const _BGFONT& r, int h) { return {r.dy, h - r.dx - r.width}; }
};

struct Compose {
    const char* bytes;
    std::vector<int> glyphs;
};

TEST_F(TextOut, CompositionPicksTheFittingSets) {
    const Compose cases[] = {
        {"\xB0\xA1", {0, 152}},             // 가
        {"\xB0\xA2", {95, 194, 236}},       // 각
        {"\xC8\xFE", {113, 235, 283}},      // 힝
        {"\xB1\xA6", {133, 204, 293}},      // 괜
        {"\xA4\xA1", {0}},                  // ㄱ
        {"\xA4\xA3", {238}},                // ㄳ
        {"\xA4\xBF", {152}},                // ㅏ
        {"\xA4\xD3", {172}},                // ㅣ
        {"\xA4\xD4", {}},                   // old letters have no glyphs
        {"\xA4\xFE", {}},
        {"\xA1\xA1", {}},                   // a symbol
        {"\xC9\xA1", {}},                   // past the syllable rows
    };
    GuardedSurface g(320, 240, 8);
    for (const Compose& c : cases) {
        SCOPED_TRACE(c.bytes);
        drawn.clear();
        YxCharOut(nullptr, &g.s, 0, 0, M(c.bytes), 1);
        EXPECT_EQ(glyphs(), c.glyphs);
    }
    // A second byte below 0xA1 reaches into the row before: 0xB1 0xA0 is
    // drawn as 0xB0 0xFE.
    drawn.clear();
    YxCharOut(nullptr, &g.s, 0, 0, M("\xB0\xFE"), 1);
    std::vector<int> expect = glyphs();
    drawn.clear();
    YxCharOut(nullptr, &g.s, 0, 0, M("\xB1\xA0"), 1);
    EXPECT_FALSE(expect.empty());
    EXPECT_EQ(glyphs(), expect);
}

TEST_F(TextOut, CharOutPlacesCellsOnTheLineBottom) {
    BGFONTINFO f{16, 16, 8, 12, 10, 25};
    YxFontInit(&f);
    GuardedSurface g(320, 240, 8);
    // A symbol draws nothing but moves the pen; a line feed is a glyph.
    YxCharOut(nullptr, &g.s, 10, 20, M("\xA1\xA1" "A\n"), 1);
    ASSERT_EQ(glyphs(), (std::vector<int>{1000 + 'A', 1000 + '\n'}));
    EXPECT_EQ(where(drawn[0].rec, 240), std::make_pair(10 + 1 + 17, 20 + 16 - 12));
    EXPECT_EQ(where(drawn[1].rec, 240), std::make_pair(10 + 1 + 17 + 9, 24));
}

TEST_F(TextOut, TextOutBreaksTabsAndWraps) {
    GuardedSurface g(320, 240, 8);
    struct Case {
        const char* text;
        std::vector<std::pair<int, int>> at;  // logical top-left per glyph
    };
    const int line = 16 + 4;
    const Case cases[] = {
        {"AB", {{5, 7 + 2}, {14, 9}}},
        {"A\r\nB", {{5, 9}, {5, 9 + line}}},
        {"A\n\nB", {{5, 9}, {5, 9 + line}}},
        {"A\n\n\nB", {{5, 9}, {5, 9 + 2 * line}}},
        {"A\tB", {{5, 9}, {5 + 9 + 36, 9}}},
        {"\xB0\xA1" "A", {{5, 7}, {5, 7}, {5 + 17, 9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        drawn.clear();
        YxTextOut(nullptr, &g.s, 5, 7, M(c.text), 1);
        ASSERT_EQ(drawn.size(), c.at.size());
        for (size_t i = 0; i < drawn.size(); i++) EXPECT_EQ(where(drawn[i].rec, 240), c.at[i]) << i;
    }
}

TEST_F(TextOut, TextOutWrapsAtTheTagAndStopsBelowIt) {
    GuardedSurface g(320, 240, 8);
    YXDRAWTAG tag{0, 0, 0, 30, 45};
    // Cells of 9: three fit in 30 (18 + 9 = 27), a fourth wraps. Line tops
    // 0, 20, 40; the fourth line would start at 60, below 45: output ends.
    YxTextOut(&tag, &g.s, 0, 0, M("ABCDEFGHIJK"), 1);
    std::vector<std::pair<int, int>> at;
    for (const Drawn& d : drawn) at.push_back(where(d.rec, 240));
    const std::vector<std::pair<int, int>> expect = {{0, 2},  {9, 2},  {18, 2}, {0, 22}, {9, 22},
                                                     {18, 22}, {0, 42}, {9, 42}, {18, 42}};
    EXPECT_EQ(at, expect);
    EXPECT_EQ(drawn.back().rec.width, 3) << "the last line is cut at the tag's bottom";
}

TEST_F(TextOut, HalfCharacterAtTheEndDrawsNothing) {
    GuardedSurface g(320, 240, 8);
    YxTextOut(nullptr, &g.s, 0, 0, M("A\xB0"), 1);
    EXPECT_EQ(glyphs(), (std::vector<int>{1000 + 'A'}));
    drawn.clear();
    YxCharOut(nullptr, &g.s, 0, 0, M("\xB0"), 1);
    EXPECT_TRUE(drawn.empty());
    drawn.clear();
    // Cutting 가 in half: the piece is a lone lead byte.
    YxTextNOut(nullptr, &g.s, 0, 0, M("B\xB0\xA1"), 0, 2, 1);
    EXPECT_EQ(glyphs(), (std::vector<int>{1000 + 'B'}));
}

TEST_F(TextOut, TextNOutDrawsAPiece) {
    GuardedSurface g(320, 240, 8);
    YxTextNOut(nullptr, &g.s, 0, 0, M("ABCDE"), 1, 3, 1);
    EXPECT_EQ(glyphs(), (std::vector<int>{1000 + 'B', 1000 + 'C', 1000 + 'D'}));
    drawn.clear();
    YxTextNOut(nullptr, &g.s, 0, 0, M("AB"), 1, 10, 1);  // the copy stops at the NUL
    EXPECT_EQ(glyphs(), (std::vector<int>{1000 + 'B'}));
    drawn.clear();
    YxTextNOut(nullptr, &g.s, 0, 0, M("AB"), 5, 1, 1);  // starts past the end
    YxTextNOut(nullptr, &g.s, 0, 0, M("AB"), -1, 1, 1);
    YxTextNOut(nullptr, &g.s, 0, 0, M("AB"), 0, -1, 1);
    EXPECT_TRUE(drawn.empty());
    unsigned before = yx_mem_func.availablemem();
    YxTextNOut16(nullptr, &g.s, 0, 0, M("ABCDE"), 0, 2, 1);
    EXPECT_EQ(yx_mem_func.availablemem(), before) << "the copy is given back";
}

TEST_F(TextOut, TextNOutWithoutMemoryDrawsNothing) {
    GuardedSurface g(320, 240, 8);
    std::vector<void*> blocks = exhaust_heap();
    YxTextNOut(nullptr, &g.s, 0, 0, M("ABCDE"), 0, 3, 1);
    YxTextNOut16(nullptr, &g.s, 0, 0, M("ABCDE"), 0, 3, 1);
    EXPECT_TRUE(drawn.empty());
    for (void* b : blocks) yx_mem_func.free(b);
}

TEST_F(TextOut, NullArgumentsDrawNothing) {
    GuardedSurface g(32, 32, 8);
    YxTextOut(nullptr, nullptr, 0, 0, M("A"), 1);
    YxTextOut(nullptr, &g.s, 0, 0, nullptr, 1);
    YxCharOut16(nullptr, nullptr, 0, 0, M("A"), 1);
    YxFontResSet(nullptr, nullptr);
    YxTextOut(nullptr, &g.s, 0, 0, M("A\xB0\xA1"), 1);
    EXPECT_TRUE(drawn.empty());
}

// ---- Pixels -----------------------------------------------------------------

// English glyph 'T' holds only its top-left and bottom-right pixels.
void corner_glyph(std::vector<unsigned char>& eng) {
    unsigned char* t = eng.data() + 'T' * 16;
    std::memset(t, 0, 16);
    t[0 * 2 + 1] = 0x80;  // column 0, row 15 from the bottom: the top row
    t[7 * 2 + 0] = 0x01;  // column 7, the bottom row
}

TEST_F(TextOut, GlyphBitsLandOnTheirPixels) {
    corner_glyph(eng);
    for (int bpp : {8, 16}) {
        GuardedSurface g(40, 30, bpp);
        if (bpp == 16) YxCharOut16(nullptr, &g.s, 3, 4, M("T"), 0x7FFF);
        else YxCharOut(nullptr, &g.s, 3, 4, M("T"), 9);
        unsigned ink = bpp == 16 ? 0x7FFF : 9;
        int x = 3 + 1, y = 4;  // the pen starts one gap in
        int count = 0;
        for (int px = 0; px < 40; px++)
            for (int py = 0; py < 30; py++) count += get_px(g.s, px, py) ? 1 : 0;
        EXPECT_EQ(count, 2);
        EXPECT_EQ(get_px(g.s, x, y), ink);
        EXPECT_EQ(get_px(g.s, x + 7, y + 15), ink);
        EXPECT_TRUE(g.guards_intact());
    }
}

TEST_F(TextOut, GlyphsAreClippedFromTheirFirstVisibleColumn) {
    corner_glyph(eng);
    struct Case {
        int x, y;
        bool top_left, bottom_right;
    };
    // Cell at pen x + 1; the tag is (10, 10)-(30, 30).
    const Case cases[] = {{9, 10, true, true},   {3, 10, false, true}, {8, 10, false, true},
                          {22, 10, true, false}, {9, 5, false, true},  {9, 15, true, false},
                          {-40, 10, false, false}, {9, 60, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        GuardedSurface g(40, 40, 8);
        YXDRAWTAG tag{0, 10, 10, 20, 20};
        YxCharOut(&tag, &g.s, c.x, c.y, M("T"), 5);
        int x = c.x + 1, y = c.y;
        auto at = [&](int px, int py) {
            return px >= 0 && py >= 0 && px < 40 && py < 40 && get_px(g.s, px, py) == 5;
        };
        EXPECT_EQ(at(x, y), c.top_left);
        EXPECT_EQ(at(x + 7, y + 15), c.bottom_right);
        for (int px = 0; px < 40; px++)
            for (int py = 0; py < 40; py++) {
                bool inside = px >= 10 && px < 30 && py >= 10 && py < 30;
                EXPECT_TRUE(inside || !get_px(g.s, px, py)) << px << "," << py;
            }
    }
}

TEST_F(TextOut, GlyphsNeverLeaveTheSurface) {
    std::vector<unsigned char> full(256 * 16, 0xFF);
    YxFontResSet(kor.data(), full.data());
    GuardedSurface g(13, 9, 16);
    YXDRAWTAG big{0, -20, -20, 100, 100};
    for (int x = -12; x < 16; x += 3)
        for (int y = -18; y < 12; y += 5) {
            YxCharOut16(&big, &g.s, x, y, M("WW\xB0\xA1"), 0x1F);
            YxTextOut16(nullptr, &g.s, x, y, M("W\xC8\xFE"), 0x1F);
        }
    EXPECT_TRUE(g.guards_intact());
}

}  // namespace
