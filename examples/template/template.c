/* A console application to start from: it shows a picture from its card
 * and plays a sound, then returns.
 *
 * The build (CMakeLists.txt) converts picture.bmp to yx:\template\picture.yxg
 * and sound.wav to yx:\template\sound.sef, writes their numbers into
 * picture.h and sound.h, and puts both files on template.smc and its play
 * copy template_card-play.smc:
 *
 *   ./template --card template_card-play.smc --screenshot screen.png
 *   ./template --card template_card-play.smc --window
 */
#include <stdio.h>
#include <string.h>

#include "picture.h"
#include "sound.h"
#include "yxlib.h"

#define PICTURE_X ((YXC_LCD_WIDTH - PICTURE_WIDTH) / 2)
#define PICTURE_Y ((YXC_LCD_HEIGHT - PICTURE_HEIGHT) / 2)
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
    /* A .yxg column is the height raised to whole words of 4 rows: the
       header's PICTURE_BYTES counts that, for every height. */
    if (!picture || picture_bytes != PICTURE_BYTES || !sound || sound_bytes != SOUND_BYTES) {
        printf("template: the card does not hold picture.yxg and sound.sef\n");
        return;
    }

    screen.bpp = 8;
    screen.buf_w = YXC_LCD_WIDTH;
    screen.buf_h = YXC_LCD_HEIGHT;
    if (YxMemSurfaceGet(&screen) != YXC_DRAW_OK) return;
    YxRectFill(NULL, &screen, 0, 0, YXC_LCD_WIDTH, YXC_LCD_HEIGHT, C_BACK);
    YxBitBlt(NULL, &screen, PICTURE_X, PICTURE_Y, PICTURE_WIDTH, PICTURE_HEIGHT, picture + 8, 0, 0,
             PICTURE_WIDTH, PICTURE_HEIGHT);
    YxSurfaceFlip(&screen);

    YxPcmInit(SOUND_PCM_FORMAT, SOUND_PCM_BITS);
    YxPcmPlay((unsigned short*)(sound + 8), (int)sound_bytes, 0);
    YxThreadSleep(SOUND_MILLISECONDS / 2 + 200); /* ticks of 2 ms: the sound plays to its end */
    YxPcmStop();
    printf("template: picture and sound from the card\n");

    yx_mem_func.free(sound);
    yx_mem_func.free(picture);
    yx_mem_func.free(screen.o_buffer);
}
