// The console's LCD on the board's PL110: the display hooks, the two
// firmware palettes, and the pictures yxarm turns into screenshots and
// frames.
#pragma once

// Power-on palettes, the panel, and the display hooks.
void yxarm_display_init(void);
// Writes the screenshot record (the LCD as last flipped, or the set
// surface when nothing was flipped) when the run asked for one.
void yxarm_lcd_at_exit(void);

// A picture record as yxarm reads it: this header, the LCD palette (256
// words), then `bytes` bytes of the surface's column-ordered buffer; a
// record of a palette change keeps the pixels of the record before it.
struct YxArmPicture {
    char magic[4];  // "YXLF"
    unsigned bpp, buf_w, buf_h, bytes;
    unsigned tick;         // kernel tick the panel showed it at
    unsigned same_pixels;  // 1: no pixels follow, the previous record's hold
};
