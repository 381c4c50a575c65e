// The host LCD behind the display hooks: what a flip puts on the panel and
// how it becomes 8-bit RGB.
#include <gtest/gtest.h>

#include <vector>

#include "gfx_fixture.h"
#include "host_gfx.h"
#include "test_machine.h"
#include "yxgraphic.h"

using namespace gfxtest;

namespace {

class Lcd : public ::testing::Test {
protected:
    void SetUp() override { yxtest_boot_library(); }
    static std::vector<unsigned> rgb_at(int x, int y) {
        static std::vector<unsigned char> rgb(320 * 240 * 3);
        yxhost_gfx_lcd_rgb(rgb.data());
        const unsigned char* p = &rgb[(y * 320 + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

TEST_F(Lcd, StartUpFillsTheDisplayHooks) {
    EXPECT_NE(YxSurfaceSet, nullptr);
    EXPECT_NE(YxSurfaceFlip, nullptr);
    EXPECT_EQ(yxhost_gfx_flips(), 0u);
}

TEST_F(Lcd, SixteenBitFramesWidenEachComponent) {
    GuardedSurface g(320, 240, 16);
    set_px(g.s.ptbuffer, 240, 16, 5, 7, 31 << 11 | 0 << 6 | 15 << 1 | 1);
    set_px(g.s.ptbuffer, 240, 16, 319, 239, 1 << 11 | 30 << 6 | 31 << 1);
    YxSurfaceFlip(&g.s);
    EXPECT_EQ(yxhost_gfx_flips(), 1u);
    EXPECT_EQ(rgb_at(5, 7), (std::vector<unsigned>{255, 0, 123}));
    EXPECT_EQ(rgb_at(319, 239), (std::vector<unsigned>{8, 247, 255}));
    EXPECT_EQ(rgb_at(6, 7), (std::vector<unsigned>{0, 0, 0}));
}

TEST_F(Lcd, EightBitFramesGoThroughTheLcdPalette) {
    YX_PALETTEENTRY e = 10 << 11 | 20 << 6 | 30 << 1;
    YxPaletteEntryChange(200, 1, &e, YXC_PAL_SYNC_REALIZE);
    GuardedSurface g(8, 6, 8);
    set_px(g.s.ptbuffer, 6, 8, 7, 5, 200);
    YxSurfaceFlip(&g.s);
    EXPECT_EQ(rgb_at(7, 5), (std::vector<unsigned>{82, 165, 247}));
    // Outside a smaller surface the panel is black.
    EXPECT_EQ(rgb_at(8, 5), (std::vector<unsigned>{0, 0, 0}));
    // A later palette change shows without another flip.
    e = 31 << 11;
    YxPaletteEntryChange(200, 1, &e, YXC_PAL_SYNC_REALIZE);
    EXPECT_EQ(rgb_at(7, 5), (std::vector<unsigned>{255, 0, 0}));
}

TEST_F(Lcd, ASetSurfaceShowsUntilTheFirstFlip) {
    GuardedSurface g(320, 240, 16);
    YxSurfaceSet(&g.s);
    set_px(g.s.ptbuffer, 240, 16, 1, 1, 0xffff);
    EXPECT_EQ(rgb_at(1, 1), (std::vector<unsigned>{255, 255, 255}));
    YxSurfaceFlip(nullptr);  // a flip without a surface shows the set one
    EXPECT_EQ(yxhost_gfx_flips(), 1u);
    set_px(g.s.ptbuffer, 240, 16, 1, 1, 0);
    EXPECT_EQ(rgb_at(1, 1), (std::vector<unsigned>{255, 255, 255})) << "the panel keeps the flipped frame";
}

}  // namespace
