/* A console application for the record-and-replay test: a block the arrow
   keys move, a bar that grows every frame, the frame count in the
   background's colour and a click on ENTER. What the screen shows depends
   on when each key went down and up, to the frame, so a replay that is off
   by a tick shows another picture. It runs until the window is closed (or
   the key script ends). */
#include "yxlib.h"

static unsigned char s_click[400];

void YxMain(void* arg) {
    YXDRAWSURFACE s = {0};
    int x = 150, y = 110, frame = 0, held = 0;
    unsigned i;
    (void)arg;
    s.bpp = 8;
    s.buf_w = YXC_LCD_WIDTH;
    s.buf_h = YXC_LCD_HEIGHT;
    if (YxMemSurfaceGet(&s) != YXC_DRAW_OK) return;
    for (i = 0; i < sizeof s_click; ++i) s_click[i] = (i / 8) % 2 ? 0xd0 : 0x30;
    YxPcmInit(PCM_M11, PCM_8BIT);
    for (;;) {
        int keys = YxKeyGet();
        if (keys & YXC_VK_LEFT) x -= 2;
        if (keys & YXC_VK_RIGHT) x += 2;
        if (keys & YXC_VK_UP) y -= 2;
        if (keys & YXC_VK_DOWN) y += 2;
        if ((keys & YXC_VK_ENTER) && !held) YxPcmPlay((unsigned short*)s_click, (int)sizeof s_click, 0);
        held = keys & YXC_VK_ENTER;
        x = x < 0 ? 0 : (x > YXC_LCD_WIDTH - 20 ? YXC_LCD_WIDTH - 20 : x);
        y = y < 20 ? 20 : (y > YXC_LCD_HEIGHT - 20 ? YXC_LCD_HEIGHT - 20 : y);
        YxRectFill(NULL, &s, 0, 0, YXC_LCD_WIDTH, YXC_LCD_HEIGHT, (unsigned char)(frame & 0x1f));
        YxRectFill(NULL, &s, 0, 0, frame % YXC_LCD_WIDTH, 10, 0xff);
        YxRectFill(NULL, &s, x, y, 20, 20, 0xe0);
        YxSurfaceFlip(&s);
        ++frame;
        YxThreadSleep(10);
    }
}
