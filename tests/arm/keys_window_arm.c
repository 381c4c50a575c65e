/* A console program for the window test on the board: it shows a red
   screen, prints the key pad's state whenever it changes and plays a tone
   of 2200 samples that are never silent when ENTER goes down. It never ends
   by itself (Esc in the window ends the run); after 30 s of machine time it
   says so and returns. */
#include <stdio.h>

#include "yxlib.h"

static unsigned char s_tone[2200];

void YxMain(void* arg) {
    YXDRAWSURFACE screen = {0};
    int last = 0, i;
    (void)arg;
    screen.bpp = 8;
    screen.buf_w = YXC_LCD_WIDTH;
    screen.buf_h = YXC_LCD_HEIGHT;
    if (YxMemSurfaceGet(&screen) != YXC_DRAW_OK) return;
    YxRectFill(NULL, &screen, 0, 0, YXC_LCD_WIDTH, YXC_LCD_HEIGHT, 0xe0);
    YxSurfaceFlip(&screen);
    for (i = 0; i < (int)sizeof s_tone; ++i) s_tone[i] = (i / 10) % 2 ? 0xc0 : 0x40;
    YxPcmInit(PCM_M11, PCM_8BIT);
    printf("keys_window: ready\n");
    fflush(stdout);
    for (i = 0; i < 3000; ++i) {
        int keys = YxKeyGet();
        if (keys != last) {
            printf("keys_window: keys 0x%03x\n", keys);
            if (keys & ~last & YXC_VK_ENTER) YxPcmPlay((unsigned short*)s_tone, (int)sizeof s_tone, 0);
            fflush(stdout);
            last = keys;
        }
        YxThreadSleep(5);
    }
    printf("keys_window: no Esc came\n");
}
