// Console applications that go wrong on purpose, one per build of this
// file (EDGE_CASE selects it), for the runner's reports: a deadlock, stack
// overflows with and without firmware calls, loops that never end, a
// short run that shows a few frames, and one that shows the keys held.
#include "yxlib.h"

namespace {

// Each level keeps a buffer live across the call below it and makes a
// firmware call, as real code does.
[[maybe_unused]] int deep(int levels) {
    volatile char buf[512];
    buf[0] = (char)levels;
    YxTickCountGet();
    if (levels == 0) return buf[0];
    return deep(levels - 1) + buf[0];
}

// The same without any firmware call: only the guard page can stop it.
[[maybe_unused]] int runaway(int levels) {
    volatile char buf[512];
    buf[0] = (char)levels;
    if (levels == 0) return buf[0];
    return runaway(levels - 1) + buf[0];
}

[[maybe_unused]] void takes_gdi_then_fio() {
    _yx_os_res_lock(YXOS_RESID_GDI);
    _yx_os_res_lock(YXOS_RESID_FIO);
}

[[maybe_unused]] void overflows() { deep(1 << 20); }

}  // namespace

extern "C" void YxMain(void*) {
#if EDGE_CASE == 1  // two threads, each waiting for the other's resource
    _yx_os_res_lock(YXOS_RESID_FIO);
    YxTimerOptSet(0, 500, 0, takes_gdi_then_fio);
    YxTimerSet(0);
    YxThreadSleep(3);
    _yx_os_res_lock(YXOS_RESID_GDI);
#elif EDGE_CASE == 2  // YxMain's stack overflows
    deep(1 << 20);
#elif EDGE_CASE == 3  // a timer thread's stack overflows
    YxTimerOptSet(1, 100, 0, overflows);
    YxTimerSet(1);
    for (;;) YxThreadSleep(100);
#elif EDGE_CASE == 4  // overflow without a single firmware call
    runaway(1 << 30);
#elif EDGE_CASE == 5  // a loop that never calls the library
    volatile unsigned n = 0;
    for (;;) n = n + 1;
#elif EDGE_CASE == 6  // a loop that keeps calling the library
    for (;;) YxTickCountGet();
#elif EDGE_CASE == 7  // three frames, then a normal end
    YXDRAWSURFACE s{};
    s.bpp = 8;
    s.buf_w = YXC_LCD_WIDTH;
    s.buf_h = YXC_LCD_HEIGHT;
    if (YxMemSurfaceGet(&s) != YXC_DRAW_OK) return;
    for (int i = 0; i < 3; ++i) {
        YxRectFill(nullptr, &s, 0, 0, YXC_LCD_WIDTH, YXC_LCD_HEIGHT, (unsigned char)(i * 40));
        YxSurfaceFlip(&s);
        YxThreadSleep(2);
    }
    yx_mem_func.free(s.o_buffer);
#elif EDGE_CASE == 8  // the keys held as the screen's colour; START fades out; never ends
    YXDRAWSURFACE s{};
    s.bpp = 8;
    s.buf_w = YXC_LCD_WIDTH;
    s.buf_h = YXC_LCD_HEIGHT;
    if (YxMemSurfaceGet(&s) != YXC_DRAW_OK) return;
    YxPaletteInit();
    for (;;) {
        const int keys = YxKeyGet();
        YxRectFill(nullptr, &s, 0, 0, YXC_LCD_WIDTH, YXC_LCD_HEIGHT, (unsigned char)(keys ? keys : 0x1c));
        YxSurfaceFlip(&s);
        if (keys & YXC_VK_START) {
            for (int i = 0; i < 4; ++i) {  // palette changes without a flip
                YxLcdFade(-8, nullptr);
                YxThreadSleep(2);
            }
            YxLcdNoFade(nullptr);
        }
        YxThreadSleep(5);
    }
#endif
}
