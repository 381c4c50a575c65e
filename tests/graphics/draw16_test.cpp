// 16-bit points and lines: drawn in the column layout, clipped to the
// surface.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "gfx_fixture.h"
#include "test_machine.h"
#include "yxgraphic.h"

using namespace gfxtest;

namespace {

// Checks the 16-bit point and line calls on a 20 x 11 surface fenced by guard bytes. Points are
// compared with a snapshot of the whole buffer in which set_px has placed the expected pixel.
// Lines are measured against the ideal geometry, and clipped lines against the same line on a
// larger surface. SetUp boots the library before a test draws.
class Draw16 : public ::testing::Test {
protected:
    void SetUp() override { yxtest_boot_library(); }
};

TEST_F(Draw16, PointInsideOnly) {
    struct Case {
        int x, y;
        bool drawn;
    };
    const Case cases[] = {{0, 0, true},   {19, 10, true}, {7, 4, true},  {-1, 0, false},
                          {20, 0, false}, {0, -1, false}, {0, 11, false}, {-100000, 5, false}};
    for (const Case& c : cases) {
        GuardedSurface g(20, 11, 16);
        std::vector<unsigned char> expect = g.snapshot();
        // set_px has no bounds check, so only inside points may go through it. For (0,-1) the
        // position in the column is 11 - 1 + 1 = 11, which falls in the two padding bytes of the
        // 24-byte column. A stray write there leaves the guards intact and shows only in the
        // snapshot.
        if (c.drawn) set_px(expect.data(), 11, 16, c.x, c.y, 0xABCD);
        YxPointSet16(&g.s, c.x, c.y, 0xABCD);
        EXPECT_EQ(g.snapshot(), expect) << c.x << "," << c.y;
        EXPECT_TRUE(g.guards_intact());
    }
    // An 8-bit surface is not drawn on by the 16-bit calls.
    GuardedSurface g8(20, 11, 8);
    YxPointSet16(&g8.s, 1, 1, 0xABCD);
    YxLineDraw16(&g8.s, 0, 0, 19, 10, 0xABCD);
    EXPECT_EQ(g8.snapshot(), std::vector<unsigned char>(g8.bytes(), 0));
    YxPointSet16(nullptr, 0, 0, 1);
    YxLineDraw16(nullptr, 0, 0, 1, 1, 1);
}

struct Line {
    int x0, y0, x1, y1;
};

std::string name(const Line& l) {
    return "(" + std::to_string(l.x0) + "," + std::to_string(l.y0) + ")-(" + std::to_string(l.x1) + "," +
           std::to_string(l.y1) + ")";
}

TEST_F(Draw16, LinesInsideAreConnectedAndExact) {
    const Line lines[] = {{0, 0, 19, 0},  {3, 10, 3, 0}, {0, 0, 10, 10}, {19, 10, 0, 0},
                          {2, 1, 17, 6},  {5, 0, 8, 10}, {4, 4, 4, 4},   {18, 2, 1, 9}};
    for (const Line& l : lines) {
        SCOPED_TRACE(name(l));
        GuardedSurface g(20, 11, 16);
        YxLineDraw16(&g.s, l.x0, l.y0, l.x1, l.y1, 0x1111);
        EXPECT_EQ(get_px(g.s, l.x0, l.y0), 0x1111u);
        EXPECT_EQ(get_px(g.s, l.x1, l.y1), 0x1111u);
        // The longer of the two extents: (2,1)-(17,6) gives max(15, 5) = 15, hence 16 pixels with
        // both ends.
        int n = std::max(std::abs(l.x1 - l.x0), std::abs(l.y1 - l.y0));
        int count = 0;
        for (int x = 0; x < 20; x++)
            for (int y = 0; y < 11; y++) {
                if (!get_px(g.s, x, y)) continue;
                count++;
                // Within half a pixel of the ideal line along the minor axis.
                double dx = l.x1 - l.x0, dy = l.y1 - l.y0;
                // The single-point line (4,4)-(4,4) is counted above but has no slope, and the
                // division below would be by zero.
                if (n == 0) continue;
                if (std::abs(dx) >= std::abs(dy)) {
                    double ideal = l.y0 + dy * (x - l.x0) / dx;
                    EXPECT_LE(std::abs(ideal - y), 0.5 + 1e-9) << x << "," << y;
                } else {
                    double ideal = l.x0 + dx * (y - l.y0) / dy;
                    // The tolerance admits either neighbour on a tie: (5,0)-(8,10) at y = 5 has
                    // its ideal x at 6.5, so 6 and 7 both pass.
                    EXPECT_LE(std::abs(ideal - x), 0.5 + 1e-9) << x << "," << y;
                }
            }
        EXPECT_EQ(count, n + 1) << "one pixel per step of the major axis";
        EXPECT_TRUE(g.guards_intact());
    }
}

// A line reaching past the surface sets exactly the pixels of the same
// line drawn on a large surface that fall inside the small one.
TEST_F(Draw16, LinesAreClippedNotMoved) {
    const Line lines[] = {{-30, -5, 40, 20}, {-5, 5, 25, 5},  {10, -20, 10, 40}, {25, -3, -8, 14},
                          {-50, 60, 60, -50}, {-100, -100, -1, -1}, {30, 0, 40, 10},
                          {-1000000, 3, 1000000, 7}};
    // Moves the reference lines, whose coordinates run from -100 to 60, to 20..180, so none of
    // them is clipped on the 260 x 260 surface.
    const int off = 120;
    for (const Line& l : lines) {
        SCOPED_TRACE(name(l));
        GuardedSurface small(20, 11, 16);
        YxLineDraw16(&small.s, l.x0, l.y0, l.x1, l.y1, 0x2222);
        EXPECT_TRUE(small.guards_intact());
        if (std::abs(l.x0) > 1000) continue;  // no large reference for the far case
        GuardedSurface big(260, 260, 16);
        YxLineDraw16(&big.s, l.x0 + off, l.y0 + off, l.x1 + off, l.y1 + off, 0x2222);
        for (int x = 0; x < 20; x++)
            for (int y = 0; y < 11; y++)
                EXPECT_EQ(get_px(small.s, x, y), get_px(big.s, x + off, y + off)) << x << "," << y;
    }
}

}  // namespace
