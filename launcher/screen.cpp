// The launcher's screen: 320 x 240 at 8 bits, the power-on palette.
#include "screen.h"

#include <stdio.h>
#include <string.h>

#include "card_file.h"
#include "yxlib.h"

namespace yxboot {

namespace {

YXDRAWSURFACE s_screen;
bool s_open = false;

// Colours of the power-on palette (6 levels of red, green and blue).
const int kBack = 0, kText = 215, kTitle = 210, kMark = 45, kBar = 40, kFrame = 180;
const int kRowHeight = 40, kListTop = 30, kRows = 5;

void text(int x, int y, const char* s, int colour) {
    if (s && *s) YxTextOut(NULL, &s_screen, x, y, (unsigned char*)s, (unsigned char)colour);
}

const char* kind_name(EntryKind k) {
    switch (k) {
        case EntryKind::Gxf: return "GXF";
        case EntryKind::Fxe: return "FXE";
        case EntryKind::Package: return "\xc6\xd0\xc5\xb0\xc1\xf6";  // 패키지
        case EntryKind::Patch: return "\xc6\xd0\xc4\xa1";            // 패치
    }
    return "";
}

}  // namespace

bool screen_open(void) {
    udword eng_bytes = 0, kor_bytes = 0;
    unsigned char* eng = read_card_file("yx:\\font\\eng8x16.gft", &eng_bytes);
    unsigned char* kor = read_card_file("yx:\\font\\kor16.gft", &kor_bytes);
    if (!eng || !kor || eng_bytes != 8 + 256 * 16 || kor_bytes != 8 + _KORFONT_GLYPHS * 32) {
        if (eng) yx_mem_func.free(eng);
        if (kor) yx_mem_func.free(kor);
        printf("yxlaunch: the card has no fonts in yx:\\font\n");
        return false;
    }
    BGFONTINFO font = {16, 16, 8, 16, 10, 25};
    YxFontInit(&font);
    YxFontResSet(kor + 8, eng + 8);  // loaded for the launcher's whole run
    s_screen.bpp = 8;
    s_screen.buf_w = YXC_LCD_WIDTH;
    s_screen.buf_h = YXC_LCD_HEIGHT;
    s_open = YxMemSurfaceGet(&s_screen) == YXC_DRAW_OK;
    return s_open;
}

void screen_list(const Entry* entries, int count, int chosen) {
    if (!s_open) return;
    YxRectFill(NULL, &s_screen, 0, 0, YXC_LCD_WIDTH, YXC_LCD_HEIGHT, kBack);
    text(8, 6, "YX40 \xc7\xc1\xb7\xce\xb1\xd7\xb7\xa5 / Programs", kTitle);  // 프로그램
    if (count == 0) text(8, kListTop + 8, "\xc4\xab\xb5\xe5\xbf\xa1 \xc7\xc1\xb7\xce\xb1\xd7\xb7\xa5\xc0\xcc \xbe\xf8\xbd\xc0\xb4\xcf\xb4\xd9 (no programs on the card)", kText);  // 카드에 프로그램이 없습니다
    int first = chosen >= kRows ? chosen - kRows + 1 : 0;
    for (int i = first; i < count && i < first + kRows; ++i) {
        int y = kListTop + (i - first) * kRowHeight;
        const Entry& e = entries[i];
        if (i == chosen) YxRectFill(NULL, &s_screen, 2, y, YXC_LCD_WIDTH - 4, kRowHeight - 2, kMark);
        if (e.info.has_icon) YxBitBlt(NULL, &s_screen, 6, y + 3, 32, 32, (unsigned char*)e.info.icon, 0, 0, 32, 32);
        else YxRectDraw(&s_screen, 6, y + 3, 37, y + 34, kFrame);
        text(46, y + 3, e.info.title, kText);
        char line[100];
        snprintf(line, sizeof line, "%s  %s", kind_name(e.kind), e.path);
        text(46, y + 21, line, kFrame);
    }
    text(8, 222, "\xbc\xb1\xc5\xc3: ENTER   \xc0\xcc\xb5\xbf: UP/DOWN", kText);  // 선택, 이동
    YxSurfaceFlip(&s_screen);
}

void screen_message(const char* heading, const char* line1, const char* line2) {
    printf("yxlaunch: %s%s%s%s%s\n", heading, line1 ? ": " : "", line1 ? line1 : "", line2 ? " " : "",
           line2 ? line2 : "");
    if (!s_open) return;
    YxRectFill(NULL, &s_screen, 10, 70, 300, 100, kBack);
    YxRectDraw(&s_screen, 10, 70, 309, 169, kFrame);
    text(20, 82, heading, kTitle);
    text(20, 110, line1, kText);
    text(20, 134, line2, kText);
    YxSurfaceFlip(&s_screen);
}

void screen_progress(const char* heading, const char* line, int permille) {
    if (!s_open) return;
    YxRectFill(NULL, &s_screen, 10, 70, 300, 100, kBack);
    YxRectDraw(&s_screen, 10, 70, 309, 169, kFrame);
    text(20, 82, heading, kTitle);
    text(20, 106, line, kText);
    YxRectDraw(&s_screen, 20, 134, 299, 153, kFrame);
    YxRectFill(NULL, &s_screen, 22, 136, 276 * permille / 1000, 16, kBar);
    YxSurfaceFlip(&s_screen);
}

}  // namespace yxboot
