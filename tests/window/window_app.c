/* A console application for the window tests: shows one frame, plays a
   200 ms tone of 2200 samples that are never silent, waits until it has
   played out and returns. */
#include <stdio.h>

#include "yxlib.h"

static unsigned char s_tone[2200];

void YxMain(void* arg) {
    YXDRAWSURFACE s = {0};
    unsigned i;
    (void)arg;
    s.bpp = 8;
    s.buf_w = YXC_LCD_WIDTH;
    s.buf_h = YXC_LCD_HEIGHT;
    if (YxMemSurfaceGet(&s) != YXC_DRAW_OK) return;
    YxRectFill(NULL, &s, 0, 0, YXC_LCD_WIDTH, YXC_LCD_HEIGHT, 0xe0);
    YxSurfaceFlip(&s);
    for (i = 0; i < sizeof s_tone; ++i) s_tone[i] = (i / 10) % 2 ? 0xc0 : 0x40;
    YxPcmInit(PCM_M11, PCM_8BIT);
    YxPcmPlay((unsigned short*)s_tone, (int)sizeof s_tone, 0);
    YxThreadSleep(200);
    printf("window_app: done\n");
    yx_mem_func.free(s.o_buffer);
}
