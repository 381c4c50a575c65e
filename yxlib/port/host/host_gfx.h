/* Host side of the display: the LCD the display hooks point at, the two
   firmware palettes, screenshots and frame capture. */
#ifndef HOST_GFX_H
#define HOST_GFX_H

#include "fw_gfx.h"
#include "yxfw_gfx.h"

YX_BEGIN_C

/* Resets the LCD and both palettes to their power-on contents and points
   YxSurfaceSet and YxSurfaceFlip at the display routines. Called by the
   start-up. Capture settings (frames folder) are kept. */
void yxhost_gfx_reset(void);

/* Number of flips since the last reset. */
unsigned yxhost_gfx_flips(void);

/* The LCD as last flipped (or the set surface when nothing was flipped
   yet), 320 x 240 in logical orientation, three bytes per pixel, each 5-bit
   component widened to 8 bits. 8-bit frames go through the LCD palette. */
void yxhost_gfx_lcd_rgb(unsigned char* rgb);

/* Writes the same picture as a PNG file. Returns 0, or -1 on failure. */
int yxhost_gfx_screenshot(const char* path);

/* Remembers a path for the screenshot that yxhost_gfx_screenshot_write
   (an at-exit action of the runner) writes; a failure goes to stderr and
   counts as a failed output (yxhost_output_failed). */
void yxhost_gfx_screenshot_on_exit(const char* path);
void yxhost_gfx_screenshot_write(void);

/* Writes one PNG per flip, and one per palette change the panel shows
   without a flip (a fade), into dir from now on: frame KK of kernel tick T
   is tickTTTTTTTT-KK.png (KK from 01). A null dir stops. Returns 0, or -1 when dir cannot be used. A frame that
   cannot be written counts as a failed output; the first one is named on
   stderr, and yxhost_gfx_frames_done (an at-exit action) tells how many. */
int yxhost_gfx_frames_to(const char* dir);
void yxhost_gfx_frames_done(void);

/* Test hook: a firmware without a logical palette. The blitters' hooks
   are in fw_gfx.h. */
void yxhost_gfx_logical_palette_present(int present);

/* PNG writer of the port: w x h pixels, three bytes each. */
int yxhost_png_write_rgb(const char* path, int w, int h, const unsigned char* rgb);

YX_END_C

#ifdef __cplusplus
#include <vector>
/* PNG reader of the port: any PNG as w x h pixels of three bytes; 0, or -1
   for a file that is not a readable PNG (or larger than 4096 x 4096). */
int yxhost_png_read_rgb(const char* path, int* w, int* h, std::vector<unsigned char>& rgb);
#endif

#endif
