// The host's LCD and palette memory: the display routines behind
// YxSurfaceSet and YxSurfaceFlip, the LCD and logical palettes, and the
// pictures taken of the LCD (screenshot, one frame per flip and per palette
// change the panel shows, named by the kernel tick).
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "host_gfx.h"
#include "lcd_picture.h"
#include "yxfw_gfx.h"
#include "yxhost.h"

namespace {

const int kW = YXC_LCD_WIDTH;
const int kH = YXC_LCD_HEIGHT;

struct Lcd {
    unsigned int lcd_pal[256];      // what the panel shows through
    unsigned int log_pal[256];      // what the application realizes
    bool log_present = true;
    bool realize_pending = false;   // operation 2 waits for the next frame
    unsigned short frame[kW * kH];  // last flipped frame, logical order, raw pixels
    bool frame_is16 = false;
    bool flipped = false;
    unsigned flips = 0;
    YXDRAWSURFACE* set_surface = nullptr;
};

Lcd s_lcd;
std::string s_frames_dir;  // capture settings, kept across resets
std::string s_screenshot_path;
unsigned s_frames_lost = 0;  // frames that could not be written
uint32_t s_frame_tick = 0;   // kernel tick of the last frame written
unsigned s_frames_in_tick = 0;

// Copies the visible part of a surface into the frame, logical order.
void capture(const YXDRAWSURFACE* s) {
    s_lcd.frame_is16 = s->bpp == 16;
    yxlcd_capture(s->ptbuffer, s->buf_w, s->buf_h, s_lcd.frame_is16 ? 16 : 8, s_lcd.frame);
}

// Copies the logical palette to the panel; true when what an 8-bit frame
// shows changed.
bool realize() {
    s_lcd.realize_pending = false;
    if (!s_lcd.log_present || !memcmp(s_lcd.lcd_pal, s_lcd.log_pal, sizeof s_lcd.lcd_pal)) return false;
    memcpy(s_lcd.lcd_pal, s_lcd.log_pal, sizeof s_lcd.lcd_pal);
    return s_lcd.flipped && !s_lcd.frame_is16;
}

void frame_rgb(unsigned char* rgb) { yxlcd_frame_rgb(s_lcd.frame, s_lcd.frame_is16, s_lcd.lcd_pal, rgb); }

// Frame KK of kernel tick T is tickTTTTTTTT-KK.png: names sort in the order
// the panel showed the frames.
void write_frame_file() {
    if (s_frames_dir.empty()) return;
    const uint32_t tick = yxhost_ticks();
    if (tick != s_frame_tick || s_frames_in_tick == 0) {
        s_frame_tick = tick;
        s_frames_in_tick = 0;
    }
    char name[40];
    snprintf(name, sizeof name, "/tick%08u-%02u.png", (unsigned)tick, ++s_frames_in_tick);
    std::vector<unsigned char> rgb((size_t)kW * kH * 3);
    frame_rgb(rgb.data());
    if (yxhost_png_write_rgb((s_frames_dir + name).c_str(), kW, kH, rgb.data()) == 0) return;
    // One line for the first lost frame: a full disk would repeat it at
    // every flip. The runner counts them all.
    if (s_frames_lost++ == 0)
        fprintf(stderr, "yxrun: cannot write frame %s%s: %s\n", s_frames_dir.c_str(), name, strerror(errno));
    yxhost_output_failed();
}

}  // namespace

extern "C" {

void swi_pal_addr_get(YX_HPALETTE* p_lcd, YX_HPALETTE* p_log) {
    yxhost_irq_point();
    if (p_lcd) *p_lcd = s_lcd.lcd_pal;
    if (p_log) *p_log = s_lcd.log_present ? s_lcd.log_pal : nullptr;
}

void swi_pal_oper(int op, int arg) {
    (void)arg;
    yxhost_irq_point();
    // A fade changes the palette without a flip: that is a frame too.
    if (op == 1 && realize()) write_frame_file();
    else if (op == 2) s_lcd.realize_pending = true;
}

void swi_lcd_surface_set(YXDRAWSURFACE* ptyxds) {
    yxhost_irq_point();
    s_lcd.set_surface = ptyxds;
}

// A flip is a frame: the surface (or the set one when none is given) goes
// to the panel, and an asynchronous realize takes effect with it.
void swi_lcd_surface_flip(YXDRAWSURFACE* ptyxds) {
    yxhost_irq_point();
    if (!ptyxds) ptyxds = s_lcd.set_surface;
    if (!ptyxds) return;
    capture(ptyxds);
    if (s_lcd.realize_pending) realize();
    s_lcd.flipped = true;
    s_lcd.flips++;
    write_frame_file();
}

void yxhost_gfx_reset(void) {
    for (int i = 0; i < 256; i++) s_lcd.log_pal[i] = yxlcd_power_on_entry(i);
    memcpy(s_lcd.lcd_pal, s_lcd.log_pal, sizeof s_lcd.lcd_pal);
    s_lcd.log_present = true;
    s_lcd.realize_pending = false;
    memset(s_lcd.frame, 0, sizeof s_lcd.frame);
    s_lcd.frame_is16 = false;
    s_lcd.flipped = false;
    s_lcd.flips = 0;
    s_lcd.set_surface = nullptr;
    s_frames_in_tick = 0;
    yxhost_gfx_set_glyph_trace(nullptr, nullptr);
    YxSurfaceSet = swi_lcd_surface_set;
    YxSurfaceFlip = swi_lcd_surface_flip;
}

unsigned yxhost_gfx_flips(void) { return s_lcd.flips; }

void yxhost_gfx_lcd_rgb(unsigned char* rgb) {
    if (!s_lcd.flipped && s_lcd.set_surface) capture(s_lcd.set_surface);
    frame_rgb(rgb);
}

int yxhost_gfx_screenshot(const char* path) {
    std::vector<unsigned char> rgb((size_t)kW * kH * 3);
    yxhost_gfx_lcd_rgb(rgb.data());
    return yxhost_png_write_rgb(path, kW, kH, rgb.data());
}

void yxhost_gfx_screenshot_on_exit(const char* path) { s_screenshot_path = path ? path : ""; }

void yxhost_gfx_screenshot_write(void) {
    if (s_screenshot_path.empty()) return;
    if (yxhost_gfx_screenshot(s_screenshot_path.c_str()) == 0) return;
    fprintf(stderr, "yxrun: cannot write screenshot '%s': %s\n", s_screenshot_path.c_str(), strerror(errno));
    yxhost_output_failed();
}

int yxhost_gfx_frames_to(const char* dir) {
    if (!dir) {
        s_frames_dir.clear();
        return 0;
    }
    if (mkdir(dir, 0777) != 0 && errno != EEXIST) return -1;
    struct stat st;
    if (stat(dir, &st) != 0 || !S_ISDIR(st.st_mode)) return -1;
    s_frames_dir = dir;
    return 0;
}

void yxhost_gfx_frames_done(void) {
    if (s_frames_lost > 1) fprintf(stderr, "yxrun: %u frames could not be written\n", s_frames_lost);
}

void yxhost_gfx_logical_palette_present(int present) { s_lcd.log_present = present != 0; }

}  // extern "C"
