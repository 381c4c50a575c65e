// The console's LCD on the board: the panel is the PL110 at 240 x 320, so a
// column-ordered 320 x 240 surface is its frame buffer as it stands and a
// flip only points the controller at it. The LCD palette is realised into
// the controller's palette. For screenshots and frames the surface and
// palette are written to the host as they are (one semihosting call); yxarm
// makes the pictures from them with the host's own conversion.
#include "arm_lcd.h"

#include <string.h>

#include "arm_board.h"
#include "arm_port.h"
#include "arm_run.h"
#include "arm_semihost.h"
#include "lcd_picture.h"
#include "yxfw_gfx.h"
#include "yxgraphic.h"

namespace {

struct Lcd {
    unsigned int lcd_pal[256];  // what the panel shows through
    unsigned int log_pal[256];  // what the application realises
    bool realize_pending = false;
    YXDRAWSURFACE* set_surface = nullptr;
    YXDRAWSURFACE shown{};      // the surface as last flipped
    bool flipped = false;
};

Lcd s_lcd;
int s_shot = -1, s_frames = -1;
bool s_picture_lost = false;

void picture_lost(const char* what) {
    if (!s_picture_lost) yxarm_error("yxarm: cannot write the %s\n", what);
    s_picture_lost = true;
    yxarm_output_failed();
}

unsigned surface_bytes(const YXDRAWSURFACE* s) {
    if (!s->ptbuffer || s->buf_w <= 0 || s->buf_h <= 0) return 0;
    unsigned line = ((unsigned)s->buf_h * (s->bpp == 16 ? 2u : 1u) + 3u) & ~3u;
    return line * (unsigned)s->buf_w;
}

YxArmPicture header_of(const YXDRAWSURFACE* s, bool same_pixels) {
    YxArmPicture h{{'Y', 'X', 'L', 'F'},  s->bpp == 16 ? 16u : 8u,    (unsigned)s->buf_w,
                   (unsigned)s->buf_h,    same_pixels ? 0 : surface_bytes(s), yxarm_run_ticks(),
                   same_pixels ? 1u : 0u};
    return h;
}

bool write_header(int f, const YXDRAWSURFACE* s, bool same_pixels = false) {
    YxArmPicture h = header_of(s, same_pixels);
    return yxarm_sh_write(f, &h, sizeof h) && yxarm_sh_write(f, s_lcd.lcd_pal, sizeof s_lcd.lcd_pal);
}

bool write_pixels(int f, const YXDRAWSURFACE* s) {
    unsigned n = surface_bytes(s);
    return n == 0 || yxarm_sh_write(f, s->ptbuffer, n);
}

// The panel words of the console as the controller's entries.
void realize_into_panel() {
    static uint16_t entries[256];
    for (int i = 0; i < 256; ++i) {
        unsigned v = s_lcd.lcd_pal[i];
        entries[i] = (uint16_t)(((v >> 11) & 31) | ((v >> 6) & 31) << 5 | ((v >> 1) & 31) << 10);
    }
    yxarm_clcd_palette(entries);
}

// Copies the logical palette to the panel; true when what an 8-bit frame
// shows changed.
bool realize() {
    s_lcd.realize_pending = false;
    if (!memcmp(s_lcd.lcd_pal, s_lcd.log_pal, sizeof s_lcd.lcd_pal)) return false;
    memcpy(s_lcd.lcd_pal, s_lcd.log_pal, sizeof s_lcd.lcd_pal);
    realize_into_panel();
    return s_lcd.flipped && s_lcd.shown.bpp != 16;
}

// The screenshot's pixels are those of the last flip, written when it
// happens; the header and palette follow at the end of the run.
void keep_for_screenshot(const YXDRAWSURFACE* s) {
    if (s_shot < 0) return;
    if (!yxarm_sh_seek(s_shot, sizeof(YxArmPicture) + sizeof s_lcd.lcd_pal) || !write_pixels(s_shot, s))
        picture_lost("screenshot");
}

// A flip, and a palette change the panel shows (a fade), are frames.
void write_frame(const YXDRAWSURFACE* s) {
    if (s_frames < 0) return;
    if (!write_header(s_frames, s) || !write_pixels(s_frames, s)) picture_lost("frames");
}

void write_palette_frame() {
    if (s_frames >= 0 && !write_header(s_frames, &s_lcd.shown, true)) picture_lost("frames");
}

// The controller reads 16-bit pixels one bit lower than the console's panel
// words (5 bits each of red, green, blue over the flag bit). In a window a
// 16-bit frame is copied shifted for it; headless the panel is not looked
// at and the flip costs what it costs on the console.
uint32_t s_panel16[240 * 320 / 2];

void show(const YXDRAWSURFACE* s) {
    if (!s->ptbuffer) return;
    if (s->bpp != 16) {
        yxarm_clcd_show(s->ptbuffer, 8);
        return;
    }
    if (!yxarm_run().window || surface_bytes(s) != sizeof s_panel16) {
        yxarm_clcd_show(s->ptbuffer, 16);
        return;
    }
    // Two pixels a word (surfaces are 16-byte aligned).
    const uint32_t* src = (const uint32_t*)(const void*)s->ptbuffer;
    uint32_t* dst = s_panel16;
    for (unsigned i = 0; i < sizeof s_panel16 / 4; ++i) dst[i] = (src[i] >> 1) & 0x7FFF7FFFu;
    yxarm_clcd_show(s_panel16, 16);
}

void open_outputs() {
    const YxArmRun& run = yxarm_run();
    if (run.shot[0] && (s_shot = yxarm_sh_open(run.shot, YXARM_SH_WRITE)) < 0) picture_lost("screenshot");
    if (run.frames[0] && (s_frames = yxarm_sh_open(run.frames, YXARM_SH_WRITE)) < 0) picture_lost("frames");
}

}  // namespace

void swi_pal_addr_get(YX_HPALETTE* p_lcd, YX_HPALETTE* p_log) {
    if (p_lcd) *p_lcd = s_lcd.lcd_pal;
    if (p_log) *p_log = s_lcd.log_pal;
}

void swi_pal_oper(int op, int) {
    if (op == 1 && realize()) write_palette_frame();
    else if (op == 2) s_lcd.realize_pending = true;
}

void swi_lcd_surface_set(YXDRAWSURFACE* ptyxds) { s_lcd.set_surface = ptyxds; }

// A flip is a frame: the surface (or the set one when none is given) goes
// to the panel, and an asynchronous realize takes effect with it.
void swi_lcd_surface_flip(YXDRAWSURFACE* ptyxds) {
    if (!ptyxds) ptyxds = s_lcd.set_surface;
    if (!ptyxds) return;
    show(ptyxds);
    if (s_lcd.realize_pending) realize();
    s_lcd.shown = *ptyxds;
    s_lcd.flipped = true;
    keep_for_screenshot(ptyxds);
    write_frame(ptyxds);
    yxarm_run_flipped();
}

void yxarm_display_init(void) {
    for (int i = 0; i < 256; i++) s_lcd.log_pal[i] = s_lcd.lcd_pal[i] = yxlcd_power_on_entry(i);
    realize_into_panel();
    YxSurfaceSet = swi_lcd_surface_set;
    YxSurfaceFlip = swi_lcd_surface_flip;
    open_outputs();
}

void yxarm_lcd_at_exit(void) {
    if (s_shot < 0) return;
    YXDRAWSURFACE none{};
    const YXDRAWSURFACE* s = s_lcd.flipped ? &s_lcd.shown : s_lcd.set_surface ? s_lcd.set_surface : &none;
    if (!s_lcd.flipped) keep_for_screenshot(s);
    if (!yxarm_sh_seek(s_shot, 0) || !write_header(s_shot, s)) picture_lost("screenshot");
    yxarm_sh_close(s_shot);
    s_shot = -1;
}
