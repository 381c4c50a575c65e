// Palettes: creation and conversions, selection and realization, entry
// changes, and the four fade operations to their fixed points.
#include <gtest/gtest.h>

#include <cstring>

#include "gfx_fixture.h"
#include "host_gfx.h"
#include "test_machine.h"
#include "yxgraphic.h"
#include "yxgraphic/yxgraphic_internal.h"
#include "yxmem.h"

namespace {

// The tests follow palette entries through four tables: the logical palette, the application's
// copy _yx_pal_sys, the working copy _yx_pal_reg and the palette of the LCD. Selecting writes the
// first two and realizing carries them to the others, while fades move the working copy and show
// it on the LCD. Entry changes write the first three at once and reach the LCD now, with the next
// frame or not yet, depending on a flag. These tables are global, so the library is booted and the
// palettes initialised before each test.
class Palette : public ::testing::Test {
protected:
    void SetUp() override {
        yxtest_boot_library();
        YxPaletteInit();
    }
    // Packs 5-bit components, for example entry(1, 2, 3) = 0x0800 | 0x0080 | 6 | 1 = 0x0887.
    // Nothing is masked, so a component above 31 would spill into its neighbour.
    static unsigned entry(int r, int g, int b, int flag = 1) {
        return (unsigned)(r << 11 | g << 6 | b << 1 | flag);
    }
    static void fill(unsigned* p, unsigned v) {
        for (int i = 0; i < 256; i++) p[i] = v;
    }
    static bool all(const unsigned* p, unsigned v) {
        for (int i = 0; i < 256; i++)
            if (p[i] != v) return false;
        return true;
    }
};

TEST_F(Palette, InitCopiesTheLogicalPalette) {
    EXPECT_EQ(std::memcmp(_yx_pal_sys, YxLogPalGet(), 1024), 0);
    EXPECT_EQ(std::memcmp(_yx_pal_reg, YxLogPalGet(), 1024), 0);
    // The LCD palette is storage of its own, which is what lets a change wait before it is shown.
    EXPECT_NE(YxRegPalGet(), YxLogPalGet());
}

TEST_F(Palette, LogicalEntryConversion) {
    struct Case {
        YX_LOGPALENTRY in;
        unsigned out;
    };
    // Each component keeps its top 5 bits: 8 becomes 1 and gives 0x0800, while 7 becomes 0. The
    // flag 9 ends up as the single bit 0.
    const Case cases[] = {
        {{255, 255, 255, 0}, 0xfffe}, {{255, 255, 255, 1}, 0xffff}, {{0, 0, 0, 0}, 0x0000},
        {{8, 0, 0, 0}, 0x0800},       {{7, 255, 0, 9}, 0x07c1},     {{0, 0, 255, 0}, 0x003e},
    };
    for (const Case& c : cases) {
        YX_LOGPALENTRY e = c.in;
        YX_HPALETTE p = YxPaletteCreateEx(1, &e);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p[0], c.out);
        EXPECT_EQ(p[1], 0u) << "words beyond the count stay 0";
        YxPaletteDelete(p);
    }
}

TEST_F(Palette, CreateClearsTheFlagBitInTheCallersArray) {
    // The flag is cleared both in the new palette and in the array passed in, so an array handed
    // to YxPaletteCreate cannot be const.
    YX_PALETTEENTRY e[3] = {0x07c1, 0xffff, 0x0002};
    YX_HPALETTE p = YxPaletteCreate(3, e);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], 0x07c0u);
    EXPECT_EQ(p[1], 0xfffeu);
    EXPECT_EQ(p[2], 0x0002u);
    EXPECT_EQ(e[0], 0x07c0);
    EXPECT_EQ(e[1], 0xfffe);
    EXPECT_EQ(YxPaletteDelete(p), 1);
    EXPECT_EQ(YxPaletteDelete(nullptr), 0);
}

TEST_F(Palette, CreateCutsLongInputAtTheTable) {
    static YX_PALETTEENTRY many[300];
    for (int i = 0; i < 300; i++) many[i] = (YX_PALETTEENTRY)(i * 2);
    YX_HPALETTE p = YxPaletteCreate(300, many);
    ASSERT_NE(p, nullptr);
    // 255 * 2, the last entry that fits the table.
    EXPECT_EQ(p[255], 510u);
    EXPECT_EQ(many[299], 598) << "entries past 256 are not touched";
    YxPaletteDelete(p);
}

TEST_F(Palette, CreateFailsWhenTheHeapIsFull) {
    // Take the heap until a palette no longer fits.
    std::vector<void*> blocks = gfxtest::exhaust_heap();
    YX_PALETTEENTRY e = 0;
    EXPECT_EQ(YxPaletteCreate(1, &e), nullptr);
    // Selection still happens, but the old palette cannot be returned.
    static unsigned pal[256];
    fill(pal, entry(1, 2, 3));
    // With a full heap, null does not mean that the selection failed: the result is a newly
    // allocated copy of the old palette, and only that copy is missing.
    EXPECT_EQ(YxPaletteSelect(pal), nullptr);
    EXPECT_TRUE(all(YxLogPalGet(), entry(1, 2, 3)));
    for (void* b : blocks) yx_mem_func.free(b);
}

TEST_F(Palette, SelectAndRealize) {
    static unsigned pal[256];
    fill(pal, entry(4, 5, 6));
    // Both old values have to be read before the selection overwrites the logical palette.
    unsigned lcd_before = YxRegPalGet()[10];
    unsigned old_log = YxLogPalGet()[10];
    YX_HPALETTE old = YxPaletteSelect(pal);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old[10], old_log);
    EXPECT_TRUE(all(YxLogPalGet(), entry(4, 5, 6)));
    EXPECT_TRUE(all(_yx_pal_sys, entry(4, 5, 6)));
    EXPECT_EQ(YxRegPalGet()[10], lcd_before) << "selection realizes nothing";
    EXPECT_NE(_yx_pal_reg[10], entry(4, 5, 6));

    EXPECT_EQ(YxPaletteRealize(), 1u);
    EXPECT_TRUE(all(YxRegPalGet(), entry(4, 5, 6)));
    EXPECT_TRUE(all(_yx_pal_reg, entry(4, 5, 6)));
    // The palette returned by the selection belongs to the caller, who has to delete it.
    YxPaletteDelete(old);
    EXPECT_EQ(YxPaletteSelect(nullptr), nullptr);
}

TEST_F(Palette, WithoutALogicalPalette) {
    yxhost_gfx_logical_palette_present(0);
    static unsigned pal[256];
    EXPECT_EQ(YxLogPalGet(), nullptr);
    EXPECT_EQ(YxPaletteSelect(pal), nullptr);
    EXPECT_EQ(YxPaletteRealize(), 0u);
    // Undoes the switch made at the start of this test, which is a setting of the host and not of
    // the fixture.
    yxhost_gfx_logical_palette_present(1);
}

struct ChangeCase {
    int offset, count, flag;
    int rc;
    // Refused calls use -1 for both, which matches no index from 0 to 255, so the whole table is
    // expected to keep its values.
    int first, last;   // entries changed
    bool lcd_now;      // LCD palette changed at once
};

TEST_F(Palette, EntryChanges) {
    // In the first row 250 + 10 passes the end, so only entries 250 to 255 change. An offset of
    // 256 or -1 is refused outright, even where the count would reach into the table.
    const ChangeCase cases[] = {
        {250, 10, YXC_PAL_NO_REALIZE, 1, 250, 255, false},
        {0, 3, YXC_PAL_SYNC_REALIZE, 1, 0, 2, true},
        {100, 1, YXC_PAL_ASYNC_REALIZE, 1, 100, 100, false},
        {256, 1, YXC_PAL_SYNC_REALIZE, 0, -1, -1, false},
        {-1, 4, YXC_PAL_SYNC_REALIZE, 0, -1, -1, false},
    };
    YX_PALETTEENTRY e[10];
    for (int i = 0; i < 10; i++) e[i] = (YX_PALETTEENTRY)(0x1000 + i * 2);
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.offset);
        // Changes would pile up from row to row, so each row starts from a fresh boot.
        yxtest_boot_library();
        YxPaletteInit();
        // Copies, because the two getters return pointers into the live tables that the call is
        // about to change.
        std::vector<unsigned> log(YxLogPalGet(), YxLogPalGet() + 256);
        std::vector<unsigned> lcd(YxRegPalGet(), YxRegPalGet() + 256);
        EXPECT_EQ(YxPaletteEntryChange(c.offset, c.count, e, c.flag), c.rc);
        for (int i = 0; i < 256; i++) {
            bool changed = i >= c.first && i <= c.last;
            // Entry 252 of the first row takes e[2], which is 0x1004, and is stored with the flag
            // as 0x1005.
            unsigned v = changed ? (0x1000u + (unsigned)(i - c.first) * 2) | 1u : log[i];
            EXPECT_EQ(YxLogPalGet()[i], v) << i;
            EXPECT_EQ(_yx_pal_sys[i], v) << i;
            EXPECT_EQ(_yx_pal_reg[i], v) << i;
            EXPECT_EQ(YxRegPalGet()[i], c.lcd_now ? v : lcd[i]) << i;
        }
    }
    EXPECT_EQ(YxPaletteEntryChange(0, 1, nullptr, 0), 0);
    YX_LOGPALENTRY le = {255, 0, 0, 0};
    EXPECT_EQ(YxPaletteEntryChangeEx(5, 1, &le, YXC_PAL_NO_REALIZE), 1);
    // Unlike the plain call, the Ex call keeps the caller's flag: 0 stays 0 and red alone gives
    // 0xf800.
    EXPECT_EQ(_yx_pal_sys[5], 0xf800u);
}

TEST_F(Palette, AsyncRealizeTakesEffectWithTheNextFrame) {
    YX_PALETTEENTRY e = 0x1234;
    YxPaletteEntryChange(7, 1, &e, YXC_PAL_ASYNC_REALIZE);
    EXPECT_NE(YxRegPalGet()[7], 0x1235u);
    YXDRAWSURFACE s{};
    s.bpp = 8;
    s.buf_w = 4;
    s.buf_h = 4;
    // Allocates the pixel buffer in s.o_buffer, which the test has to give back to the library's
    // heap at the end.
    ASSERT_EQ(YxMemSurfaceGet(&s), 0);
    YxSurfaceFlip(&s);
    EXPECT_EQ(YxRegPalGet()[7], 0x1235u);
    yx_mem_func.free(s.o_buffer);
}

// ---- Fades ------------------------------------------------------------------

TEST_F(Palette, FadeUpToTheTargetThenOnToWhite) {
    static unsigned target[256];
    for (int i = 0; i < 256; i++) target[i] = entry(i % 32, (i * 7) % 32, 10);
    fill(_yx_pal_reg, entry(0, 0, 0));
    EXPECT_EQ(YxLcdFade(0, target), 0);

    EXPECT_GT(YxLcdFade(4, target), 0);
    for (int i = 0; i < 256; i++) {
        // Each component moves by 4 but stops at its target: entry 34 wants red 2 and stays at 2,
        // while blue with target 10 is at 4.
        EXPECT_EQ(_yx_pal_reg[i] >> 11, (unsigned)std::min(4, i % 32)) << i;
        EXPECT_EQ((_yx_pal_reg[i] >> 1) & 31, 4u);
    }
    // Keep fading: the palette passes the target, reaches white and stays.
    int calls = 1;
    while (YxLcdFade(4, target) != 0) ASSERT_LT(++calls, 40);
    EXPECT_TRUE(all(_yx_pal_reg, 0xffff));
    EXPECT_TRUE(all(YxRegPalGet(), 0xffff)) << "the panel shows the faded palette";
    EXPECT_EQ(std::memcmp(YxLogPalGet(), _yx_pal_sys, 1024), 0)
        << "the logical palette is the application's again";
}

TEST_F(Palette, FadeDownToTheTargetThenOnToBlack) {
    static unsigned target[256];
    fill(target, entry(20, 10, 5));
    fill(_yx_pal_reg, 0xffff);
    // 26 steps bring blue, the farthest component, down to the target.
    EXPECT_EQ(YxLcdFade(-26, target), 256);
    EXPECT_TRUE(all(_yx_pal_reg, entry(20, 10, 5)));
    // Past the target all components shrink together.
    EXPECT_EQ(YxLcdFade(-3, target), 256);
    EXPECT_TRUE(all(_yx_pal_reg, entry(17, 7, 2)));
    EXPECT_EQ(YxLcdFade(-31, target), 256);
    // A step larger than what is left stops at 0 and does not wrap into the neighbouring
    // component.
    EXPECT_TRUE(all(_yx_pal_reg, entry(0, 0, 0)));
    EXPECT_EQ(YxLcdFade(-1, target), 0);
}

TEST_F(Palette, FadeWithoutTargetUsesTheApplicationPalette) {
    fill(_yx_pal_sys, entry(3, 3, 3));
    fill(_yx_pal_reg, entry(0, 0, 0));
    YxLcdFade(2, nullptr);
    EXPECT_TRUE(all(_yx_pal_reg, entry(2, 2, 2)));
}

TEST_F(Palette, ChannelFade) {
    // Red runs through 0 to 31 eight times over the 256 entries, hence 256 - 8 = 248 changes
    // below.
    for (int i = 0; i < 256; i++) _yx_pal_reg[i] = entry(i % 32, 17, 9);
    // The 8 entries whose red is already 0 do not change.
    EXPECT_EQ(YxLcdChanFade(-31, YXC_PALCHAN_RED_BIT, nullptr), 248);
    for (int i = 0; i < 256; i++) EXPECT_EQ(_yx_pal_reg[i], entry(0, 17, 9)) << i;
    EXPECT_EQ(YxLcdChanFade(-31, YXC_PALCHAN_RED_BIT, nullptr), 0);
    EXPECT_EQ(YxLcdChanFade(20, YXC_PALCHAN_GREEN_BIT | YXC_PALCHAN_BLUE_BIT, nullptr), 256);
    // Green would be 17 + 20 = 37 and is held at 31, while blue reaches 9 + 20 = 29. Two more
    // steps then saturate blue, after which nothing is left to change.
    EXPECT_TRUE(all(_yx_pal_reg, entry(0, 31, 29)));
    EXPECT_EQ(YxLcdChanFade(2, YXC_PALCHAN_BLUE_BIT, nullptr), 256);
    EXPECT_EQ(YxLcdChanFade(2, YXC_PALCHAN_BLUE_BIT | YXC_PALCHAN_GREEN_BIT, nullptr), 0);
}

TEST_F(Palette, NormalizeArrivesOnTheLastStep) {
    static unsigned basic[256];
    for (int i = 0; i < 256; i++) basic[i] = entry(0, i % 32, 31);
    fill(_yx_pal_reg, 0xffff);
    // Red falls from 31 to 0 by one a call, so 30 calls report work left and the 31st, which
    // arrives, already returns 0.
    for (int call = 1; call <= 30; call++) ASSERT_GT(YxLcdFadeNormalize(basic), 0) << call;
    EXPECT_EQ(YxLcdFadeNormalize(basic), 0);
    for (int i = 0; i < 256; i++) EXPECT_EQ(_yx_pal_reg[i], basic[i] | 1u);
    EXPECT_EQ(YxLcdFadeNormalize(basic), 0);
}

TEST_F(Palette, NoFadeShowsAtOnce) {
    static unsigned pal[256];
    fill(pal, entry(9, 9, 9));
    YxLcdNoFade(pal);
    EXPECT_TRUE(all(_yx_pal_reg, entry(9, 9, 9)));
    EXPECT_TRUE(all(_yx_pal_sys, entry(9, 9, 9)));
    EXPECT_TRUE(all(YxLogPalGet(), entry(9, 9, 9)));
    EXPECT_TRUE(all(YxRegPalGet(), entry(9, 9, 9)));
}

}  // namespace
