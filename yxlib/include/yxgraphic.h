/* Drawing: surfaces, clipping, 8-bit and 16-bit blits, rectangles, ellipses,
   palettes and LCD fades.

   Surfaces are stored by logical columns: buffer line k holds logical column
   x = k, and inside a line the byte (8-bit) or halfword (16-bit) position of
   logical row y is buf_h - 1 - y. A line is buf_h bytes (8-bit) or 2 * buf_h
   bytes (16-bit) raised to a multiple of 4. Source images handed to the blits
   use the same layout with imgw lines of imgh pixels. */
#ifndef YXGRAPHIC_H
#define YXGRAPHIC_H

#include "yxtypes.h"

YX_BEGIN_C

/* ---- Surfaces and clip tags ------------------------------------------- */

typedef struct tagYXDRAWSURFACE {
    unsigned char* ptbuffer; /* first pixel byte (16-byte aligned in memory surfaces) */
    int bpp;                 /* 16 for 16-bit surfaces, anything else is 8-bit */
    int buf_w;               /* logical width */
    int buf_h;               /* logical height */
    int ox, oy;              /* carried for the application, never read */
    unsigned char* o_buffer; /* block as allocated, for yx_mem_func.free */
} YXDRAWSURFACE;

/* Clip rectangle: left clip_x, top clip_y, right and bottom exclusive. */
typedef struct tagYXDRAWTAG {
    int restoreflag; /* carried for the application, never read */
    short clip_x;
    short clip_y;
    short clip_w;
    short clip_h;
} YXDRAWTAG;

/* LCD description filled by the firmware; the library does not read it. */
typedef struct tagYXLCDINFO {
    union {
        unsigned int U32_lcd;
        struct {
            unsigned char clk_value;
            unsigned char lcd_buf_count;
            unsigned char bpp;
            unsigned char b_lcd_on;
        } U8_lcd;
    } lcd_global;
    unsigned int buffer_size;
    unsigned char* buf_addr[4];
    unsigned int* r_palette;
    unsigned int* m_palette;
} YXLCDINFO;

/* The panel as mounted: 240 wide and 320 high, turned against the logical
   320 x 240 screen. */
#define _YXPHYSICAL_W YXC_LCD_PHYSICAL_W
#define _YXPHYSICAL_H YXC_LCD_PHYSICAL_H

#define YXC_LCD_ON_BIT 0x80
#define YXC_LCD_VACTIVE 0x40
#define YXC_LCD_HACTIVE 0x20

#define YXC_DFLAG_1BPP 1
#define YXC_DFLAG_2BPP 2
#define YXC_DFLAG_4BPP 4
#define YXC_DFLAG_8BPP 8
#define YXC_DFLAG_16BPP 16

/* Result codes of the drawing calls. */
#define YXC_DRAW_OK 0
#define YXC_DRAW_ERR_FULL 1
#define YXC_DRAW_ERR_PARAM 2
#define YXC_DRAW_ERR_UNKNOWN 3
#define YXC_DRAW_ERR_OUTOFMEM 4

/* Display hooks: null at load, pointed at the firmware's display routines
   by the start-up. The library neither calls nor fills them. */
extern void (*YxSurfaceSet)(YXDRAWSURFACE* ptyxds);
extern void (*YxSurfaceFlip)(YXDRAWSURFACE* ptyxds);

int YxMemSurfaceGet(YXDRAWSURFACE* ptyxds);

/* ---- 8-bit drawing ------------------------------------------------------ */

int YxBitBlt(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int dx, int dy, int width, int height,
             unsigned char* src, int sx, int sy, int imgw, int imgh);
int YxBitLRBlt(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int dx, int dy, int width, int height,
               unsigned char* src, int sx, int sy, int imgw, int imgh);
int YxBitUDBlt(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int dx, int dy, int width, int height,
               unsigned char* src, int sx, int sy, int imgw, int imgh);
int YxTransBlt(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int dx, int dy, int width, int height,
               unsigned char* src, int sx, int sy, int imgw, int imgh, unsigned char color);
int YxTransLRBlt(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int dx, int dy, int width, int height,
                 unsigned char* src, int sx, int sy, int imgw, int imgh, unsigned char color);
int YxTransUDBlt(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int dx, int dy, int width, int height,
                 unsigned char* src, int sx, int sy, int imgw, int imgh, unsigned char color);
int YxRectFill(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int dx, int dy, int width, int height,
               unsigned char color);
void YxRectDraw(YXDRAWSURFACE* ptyxds, int left, int top, int right, int bottom, unsigned char color);
void YxEllipseDraw(YXDRAWSURFACE* ptyxds, int xS, int yS, int w, int h, unsigned char color);

/* ---- 16-bit drawing ----------------------------------------------------- */

int YxBitBlt16(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int dx, int dy, int width, int height,
               unsigned char* src, int sx, int sy, int imgw, int imgh);
int YxBitLRBlt16(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int dx, int dy, int width, int height,
                 unsigned char* src, int sx, int sy, int imgw, int imgh);
int YxBitUDBlt16(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int dx, int dy, int width, int height,
                 unsigned char* src, int sx, int sy, int imgw, int imgh);
int YxTransBlt16(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int dx, int dy, int width, int height,
                 unsigned char* src, int sx, int sy, int imgw, int imgh, int color);
int YxTransLRBlt16(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int dx, int dy, int width, int height,
                   unsigned char* src, int sx, int sy, int imgw, int imgh, int color);
int YxTransUDBlt16(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int dx, int dy, int width, int height,
                   unsigned char* src, int sx, int sy, int imgw, int imgh, int color);
int YxRectFill16(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int dx, int dy, int width, int height,
                 int color);
void YxRectDraw16(YXDRAWSURFACE* ptyxds, int left, int top, int right, int bottom, int color);
void YxEllipseDraw16(YXDRAWSURFACE* ptyxds, int xS, int yS, int w, int h, int color);
void YxPointSet16(YXDRAWSURFACE* ptyxds, int x, int y, int color);
void YxLineDraw16(YXDRAWSURFACE* ptyxds, int xS, int yS, int xE, int yE, int color);

/* ---- Palettes and fades ------------------------------------------------- */

/* 16-bit LCD colour: red 15-11, green 10-6, blue 5-1, bit 0 a flag bit. */
typedef unsigned short YX_PALETTEENTRY;

typedef struct tagYX_LOGPALENTRY {
    unsigned char peRed;
    unsigned char peGreen;
    unsigned char peBlue;
    unsigned char peFlags;
} YX_LOGPALENTRY;

/* 256 words, entry i in the low 16 bits of word i. */
typedef unsigned int* YX_HPALETTE;

#define YXC_PAL_RED_MASK 0xf800
#define YXC_PAL_GREEN_MASK 0x07c0
#define YXC_PAL_BLUE_MASK 0x003e

#define YXC_PAL_SYNC_REALIZE 0
#define YXC_PAL_ASYNC_REALIZE 1
#define YXC_PAL_NO_REALIZE 2

#define YXC_PALCHAN_RED_BIT 0x4
#define YXC_PALCHAN_GREEN_BIT 0x2
#define YXC_PALCHAN_BLUE_BIT 0x1

void YxPaletteInit(void);
YX_HPALETTE YxPaletteCreate(int entry_num, YX_PALETTEENTRY* pal_entry);
YX_HPALETTE YxPaletteCreateEx(int entry_num, YX_LOGPALENTRY* pal_entry);
int YxPaletteDelete(YX_HPALETTE hPal);
YX_HPALETTE YxPaletteSelect(YX_HPALETTE pal_new);
unsigned YxPaletteRealize(void);
int YxPaletteEntryChange(int pal_offset, int entry_num, YX_PALETTEENTRY* pal_entry, int flag);
int YxPaletteEntryChangeEx(int pal_offset, int entry_num, YX_LOGPALENTRY* pal_entry, int flag);
YX_HPALETTE YxRegPalGet(void);
YX_HPALETTE YxLogPalGet(void);
int YxLcdFade(int fade_step, YX_HPALETTE old_pal);
int YxLcdChanFade(int fade_step, int chan, YX_HPALETTE old_pal);
int YxLcdFadeNormalize(YX_HPALETTE basic_pal);
void YxLcdNoFade(YX_HPALETTE old_pal);

YX_END_C

#endif
