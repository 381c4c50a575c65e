/* What the panel shows, the same on every port: the power-on palette, a
   surface's visible pixels in logical order, and their colours. */
#ifndef LCD_PICTURE_H
#define LCD_PICTURE_H

#include "yxtypes.h"

YX_BEGIN_C

#define YXLCD_W 320
#define YXLCD_H 240

/* Entry i of the power-on palette: 3 bits red, 3 bits green, 2 bits blue
   of the index, as panel words (5 bits each of red, green, blue, flag). */
unsigned int yxlcd_power_on_entry(int i);

/* The visible part of a column-ordered buffer (buf_w columns of buf_h
   pixels, each column padded to whole words; bpp 16 or 8) as raw pixels
   in logical order, YXLCD_W x YXLCD_H; what lies outside the buffer is 0.
   A null buffer gives a black frame. */
void yxlcd_capture(const unsigned char* buffer, int buf_w, int buf_h, int bpp, unsigned short* frame);

/* Three bytes a pixel, each 5-bit component widened to 8 bits; 8-bit
   frames go through the LCD palette. */
void yxlcd_frame_rgb(const unsigned short* frame, int is16, const unsigned int* lcd_pal, unsigned char* rgb);

YX_END_C

#endif
