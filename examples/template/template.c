/* A console application to start from: it shows a picture from its card
 * and plays a sound, then returns.
 *
 * The build (CMakeLists.txt) converts picture.bmp to yx:\template\picture.yxg
 * and sound.wav to yx:\template\sound.sef and puts both on template.smc:
 *
 *   ./template --card template.smc --screenshot screen.png
 *   ./template --card template.smc --window
 */
#include <stdio.h>
#include <string.h>

#include "yxlib.h"

#define PICTURE_W 64
#define PICTURE_H 48
#define PICTURE_X ((YXC_LCD_WIDTH - PICTURE_W) / 2)
#define PICTURE_Y ((YXC_LCD_HEIGHT - PICTURE_H) / 2)
#define C_BACK 0x00 /* black in the power-on palette */

/* Reads a card file of the kit's resource form (a four-byte magic and the
   count of the bytes that follow) into a new heap block; null on failure. */
static unsigned char* load_resource(const char* path, const char* magic, udword* bytes) {
    F_HANDLE h;
    udword size = 0, got = 0;
    unsigned char* data;
    if (YxFileGetSize(path, &size) != SM_OK || size < 8 || YxFileOpen(path, OPEN_R, &h) != SM_OK)
        return NULL;
    data = (unsigned char*)yx_mem_func.malloc(size);
    if (data && (YxFileRead(h, data, size, &got) != SM_OK || got != size)) {
        yx_mem_func.free(data);
        data = NULL;
    }
    YxFileClose(h);
    if (!data) return NULL;
    *bytes = (udword)(data[4] | data[5] << 8 | data[6] << 16 | (udword)data[7] << 24);
    if (memcmp(data, magic, 4) != 0 || *bytes > size - 8) {
        yx_mem_func.free(data);
        return NULL;
    }
    return data;
}

void YxMain(void* arg) {
    YXDRAWSURFACE screen = {0};
    unsigned char *picture, *sound;
    udword picture_bytes = 0, sound_bytes = 0;
    (void)arg;
    if (YxFatInit() != SM_OK || YxRelativePathSet("yx:\\template") != SM_OK) {
        printf("template: no card in the slot\n");
        return;
    }
    picture = load_resource("picture.yxg", "yxg ", &picture_bytes);
    sound = load_resource("sound.sef", "sef ", &sound_bytes);
    if (!picture || picture_bytes != PICTURE_W * PICTURE_H || !sound) {
        printf("template: the card does not hold picture.yxg and sound.sef\n");
        return;
    }

    screen.bpp = 8;
    screen.buf_w = YXC_LCD_WIDTH;
    screen.buf_h = YXC_LCD_HEIGHT;
    if (YxMemSurfaceGet(&screen) != YXC_DRAW_OK) return;
    YxRectFill(NULL, &screen, 0, 0, YXC_LCD_WIDTH, YXC_LCD_HEIGHT, C_BACK);
    YxBitBlt(NULL, &screen, PICTURE_X, PICTURE_Y, PICTURE_W, PICTURE_H, picture + 8, 0, 0, PICTURE_W,
             PICTURE_H);
    YxSurfaceFlip(&screen);

    YxPcmInit(PCM_M11, PCM_8BIT);
    YxPcmPlay((unsigned short*)(sound + 8), (int)sound_bytes, 0);
    YxThreadSleep(300); /* 600 ms: the sound plays to its end */
    YxPcmStop();
    printf("template: picture and sound from the card\n");

    yx_mem_func.free(sound);
    yx_mem_func.free(picture);
    yx_mem_func.free(screen.o_buffer);
}
