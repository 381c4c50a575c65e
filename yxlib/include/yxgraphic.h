/* Drawing: surfaces, clipping, 8-bit and 16-bit blits, rectangles, ellipses,
   palettes and LCD fades.

   Surfaces are stored by logical columns: buffer line k holds logical column
   x = k, and inside a line the byte (8-bit) or halfword (16-bit) position of
   logical row y is buf_h - 1 - y. A line is buf_h bytes (8-bit) or 2 * buf_h
   bytes (16-bit) raised to a multiple of 4. Source images handed to the blits
   use the same layout with imgw lines of imgh pixels.

   Coordinates are logical pixels: x to the right (0..buf_w - 1), y
   downwards (0..buf_h - 1). The 8-bit calls draw palette indices, which the
   LCD shows through the palette (see "Palettes and fades"); until a program
   loads its own palette the LCD shows the power-on palette, where index i
   is 3 bits of red (bits 7-5), 3 of green (bits 4-2) and 2 of blue (bits
   1-0). The drawing calls take no lock: two threads drawing to one surface
   must agree between themselves.

   The results of the blits are not uniform; they are kept as the console's
   library gives them, so check each call against its own comment. In
   short: a null surface or source gives YXC_DRAW_ERR_UNKNOWN (3) and a
   surface of the other depth YXC_DRAW_ERR_PARAM (2); otherwise, and the
   same for the 16-bit twins:

   - YxBitBlt, YxBitLRBlt, YxBitUDBlt, YxTransLRBlt: 1 when something was
     drawn, 0 when nothing was left after clipping;
   - YxTransBlt: 0 when something was drawn, 3 when nothing was left;
   - YxTransUDBlt: 0 in both cases;
   - YxRectFill: 0 in both cases, 3 for a negative size. */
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

/* Clip rectangle: left clip_x, top clip_y, right and bottom exclusive
   (clip_x + clip_w, clip_y + clip_h). A null tag means the whole surface. A
   tag reaching past the surface is cut to it: nothing is ever drawn outside
   the surface. */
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
#define _YXPHYSICAL_W YXC_LCD_PHYSICAL_W /* panel width in pixels (240) */
#define _YXPHYSICAL_H YXC_LCD_PHYSICAL_H /* panel height in pixels (320) */

/* Status bits of YXLCDINFO.lcd_global.U8_lcd.b_lcd_on, as the firmware
   reports them. */
#define YXC_LCD_ON_BIT 0x80 /* the LCD is switched on */
#define YXC_LCD_VACTIVE 0x40 /* the panel is in its vertical active period */
#define YXC_LCD_HACTIVE 0x20 /* the panel is in its horizontal active period */

/* Colour depths of YXLCDINFO.lcd_global.U8_lcd.bpp. */
#define YXC_DFLAG_1BPP 1 /* 1 bit a pixel */
#define YXC_DFLAG_2BPP 2 /* 2 bits a pixel */
#define YXC_DFLAG_4BPP 4 /* 4 bits a pixel */
#define YXC_DFLAG_8BPP 8 /* 8 bits a pixel: palette indices */
#define YXC_DFLAG_16BPP 16 /* 16 bits a pixel: YX_PALETTEENTRY colours */

/* Result codes of the drawing calls. Several blits return 1 (the value of
   YXC_DRAW_ERR_FULL) when they drew something, and YxTransBlt returns 3
   when nothing was left to draw: see the header's opening comment. */
#define YXC_DRAW_OK 0 /* done (also "nothing to draw" for several blits) */
#define YXC_DRAW_ERR_FULL 1 /* no call reports a full state; the plain blits return 1 when they drew */
#define YXC_DRAW_ERR_PARAM 2 /* the surface has the other depth, or a surface size is out of range */
#define YXC_DRAW_ERR_UNKNOWN 3 /* null surface, buffer or source; negative fill size */
#define YXC_DRAW_ERR_OUTOFMEM 4 /* YxMemSurfaceGet found no memory */

/* Display hook: makes a surface the one the LCD scans (320 x 240 of the
   surface's depth). Null at load; the start-up points it at the firmware's
   routine before YxMain runs. The library itself never calls it. */
extern void (*YxSurfaceSet)(YXDRAWSURFACE* ptyxds);
/* Display hook: shows the surface's pixels on the LCD now (the frame you
   see; on the PC a --frames capture writes a frame here). Null at load; the
   start-up points it at the firmware's routine. The library never calls
   it. */
extern void (*YxSurfaceFlip)(YXDRAWSURFACE* ptyxds);

/* Allocates the pixels of a memory surface. Fill bpp (16 or 8), buf_w and
   buf_h first; the call takes buf_w lines of buf_h bytes (8-bit) or 2 *
   buf_h bytes (16-bit), each raised to a multiple of 4, plus 32 bytes,
   through yx_mem_func.malloc, and sets ptbuffer (16-byte aligned) and
   o_buffer (give it back with yx_mem_func.free(o_buffer)). The pixels are
   not cleared. Result YXC_DRAW_OK; YXC_DRAW_ERR_OUTOFMEM when the heap has no
   such block (the record is left as it was); YXC_DRAW_ERR_UNKNOWN for a null
   record; YXC_DRAW_ERR_PARAM for a negative or too large size. */
int YxMemSurfaceGet(YXDRAWSURFACE* ptyxds);

/* ---- 8-bit drawing ------------------------------------------------------ */

/* Copies a width x height piece of the source image src (imgw x imgh
   pixels, same column layout as a surface) whose top-left pixel is (sx, sy)
   to (dx, dy) on an 8-bit surface. A negative sx or sy counts as 0 (the
   destination does not move); width and height are cut to what the image
   holds from (sx, sy); only pixels inside the clip rectangle (yxtag, or the
   whole surface when null) are written, and clipping never shifts the
   picture. Result 1 when something was drawn, 0 when nothing was left after
   clipping, YXC_DRAW_ERR_UNKNOWN (3) for a null surface or source,
   YXC_DRAW_ERR_PARAM (2) for a 16-bit surface. */
int YxBitBlt(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int dx, int dy, int width, int height,
             unsigned char* src, int sx, int sy, int imgw, int imgh);
/* As YxBitBlt, mirrored left to right: with W the final width, destination
   column dx + i shows source column sx + W - 1 - i. Results as YxBitBlt
   (1 drawn, 0 nothing left, 3 null, 2 wrong depth). */
int YxBitLRBlt(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int dx, int dy, int width, int height,
               unsigned char* src, int sx, int sy, int imgw, int imgh);
/* As YxBitBlt, mirrored top to bottom: with H the final height, destination
   row dy + j shows source row sy + H - 1 - j (rows clipped at the top come
   from the bottom of the piece). Results as YxBitBlt (1 drawn, 0 nothing
   left, 3 null, 2 wrong depth). */
int YxBitUDBlt(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int dx, int dy, int width, int height,
               unsigned char* src, int sx, int sy, int imgw, int imgh);
/* As YxBitBlt, but source pixels equal to color (the transparent palette
   index) are skipped. Its results differ from YxBitBlt's: 0 when something
   was drawn, 3 (YXC_DRAW_ERR_UNKNOWN) both when nothing was left after
   clipping and for a null surface or source, 2 for a 16-bit surface. */
int YxTransBlt(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int dx, int dy, int width, int height,
               unsigned char* src, int sx, int sy, int imgw, int imgh, unsigned char color);
/* YxBitLRBlt skipping source pixels equal to color. Results as YxBitBlt:
   1 drawn, 0 nothing left after clipping, 3 null, 2 wrong depth. */
int YxTransLRBlt(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int dx, int dy, int width, int height,
                 unsigned char* src, int sx, int sy, int imgw, int imgh, unsigned char color);
/* YxBitUDBlt skipping source pixels equal to color. Result 0 both when
   something was drawn and when nothing was left after clipping; 3 null,
   2 wrong depth. */
int YxTransUDBlt(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int dx, int dy, int width, int height,
                 unsigned char* src, int sx, int sy, int imgw, int imgh, unsigned char color);
/* Fills width x height pixels from (dx, dy) with the palette index color,
   cut to the clip rectangle (yxtag, or the surface when null). Result 0
   (also when the size is 0 or everything was cut away), 3 when the size
   left after cutting is negative or the surface is null, 2 for a 16-bit
   surface. */
int YxRectFill(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int dx, int dy, int width, int height,
               unsigned char color);
/* Draws the one-pixel border of the rectangle from (left, top) to (right,
   bottom), both corners included, in either order of the corners; cut to
   the surface. Nothing is drawn on a null or 16-bit surface. */
void YxRectDraw(YXDRAWSURFACE* ptyxds, int left, int top, int right, int bottom, unsigned char color);
/* Draws the outline of the ellipse inside the w x h box at (xS, yS): centre
   (xS + w / 2, yS + h / 2), half axes w / 2 and h / 2 (integer division).
   Only pixels on the surface are set; no clip tag. Nothing is drawn on a
   null or 16-bit surface. */
void YxEllipseDraw(YXDRAWSURFACE* ptyxds, int xS, int yS, int w, int h, unsigned char color);

/* ---- 16-bit drawing ----------------------------------------------------- */

/* The 16-bit twins of the 8-bit calls: the same parameters, clip rules and
   results, on surfaces whose bpp is 16 (an 8-bit surface gives
   YXC_DRAW_ERR_PARAM); pixels and colours are 16-bit YX_PALETTEENTRY values
   (colours passed as int, the low 16 bits used). */

/* YxBitBlt on a 16-bit surface: 1 drawn, 0 nothing left, 3 null, 2 wrong
   depth. */
int YxBitBlt16(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int dx, int dy, int width, int height,
               unsigned char* src, int sx, int sy, int imgw, int imgh);
/* YxBitLRBlt on a 16-bit surface: 1 drawn, 0 nothing left, 3 null, 2 wrong
   depth. */
int YxBitLRBlt16(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int dx, int dy, int width, int height,
                 unsigned char* src, int sx, int sy, int imgw, int imgh);
/* YxBitUDBlt on a 16-bit surface: 1 drawn, 0 nothing left, 3 null, 2 wrong
   depth. */
int YxBitUDBlt16(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int dx, int dy, int width, int height,
                 unsigned char* src, int sx, int sy, int imgw, int imgh);
/* YxTransBlt on a 16-bit surface; color is the transparent 16-bit colour.
   0 drawn, 3 nothing left or null, 2 wrong depth. */
int YxTransBlt16(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int dx, int dy, int width, int height,
                 unsigned char* src, int sx, int sy, int imgw, int imgh, int color);
/* YxTransLRBlt on a 16-bit surface: 1 drawn, 0 nothing left, 3 null,
   2 wrong depth. */
int YxTransLRBlt16(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int dx, int dy, int width, int height,
                   unsigned char* src, int sx, int sy, int imgw, int imgh, int color);
/* YxTransUDBlt on a 16-bit surface: 0 drawn or nothing left, 3 null,
   2 wrong depth. */
int YxTransUDBlt16(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int dx, int dy, int width, int height,
                   unsigned char* src, int sx, int sy, int imgw, int imgh, int color);
/* YxRectFill with a 16-bit colour: 0 done, 3 negative size or null,
   2 wrong depth. */
int YxRectFill16(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int dx, int dy, int width, int height,
                 int color);
/* YxRectDraw with a 16-bit colour, on a 16-bit surface. */
void YxRectDraw16(YXDRAWSURFACE* ptyxds, int left, int top, int right, int bottom, int color);
/* YxEllipseDraw with a 16-bit colour, on a 16-bit surface. */
void YxEllipseDraw16(YXDRAWSURFACE* ptyxds, int xS, int yS, int w, int h, int color);
/* Sets pixel (x, y) of a 16-bit surface to color; a point off the surface,
   or a null or 8-bit surface, changes nothing. No clip tag. */
void YxPointSet16(YXDRAWSURFACE* ptyxds, int x, int y, int color);
/* Draws the straight line from (xS, yS) to (xE, yE), both ends included:
   one pixel per step along the longer axis, the other coordinate rounded to
   the nearest pixel. Only pixels on the surface are set; no clip tag;
   nothing on a null or 8-bit surface. */
void YxLineDraw16(YXDRAWSURFACE* ptyxds, int xS, int yS, int xE, int yE, int color);

/* ---- Palettes and fades ------------------------------------------------- */

/* The firmware owns two palettes: the LCD palette, which the panel shows,
   and the logical palette, which it copies to the LCD when asked to realize
   it. The library keeps two copies of its own, which are all zero at load:
   the palette the program selected last, and the palette on the panel,
   which the fades move. Call YxPaletteInit once before any other palette
   call: without it the fades work towards an all-black palette and the
   screen stays black. At power-on both firmware palettes hold the 3-3-2
   palette described at the top of this header. */

/* 16-bit LCD colour: red 15-11, green 10-6, blue 5-1, bit 0 a flag bit. */
typedef unsigned short YX_PALETTEENTRY;

/* A colour as 8-bit components; it becomes a YX_PALETTEENTRY by keeping
   the top 5 bits of each component, bit 0 set when peFlags is non-zero. */
typedef struct tagYX_LOGPALENTRY {
    unsigned char peRed;
    unsigned char peGreen;
    unsigned char peBlue;
    unsigned char peFlags;
} YX_LOGPALENTRY;

/* 256 words, entry i in the low 16 bits of word i. */
typedef unsigned int* YX_HPALETTE;

/* Components of a YX_PALETTEENTRY. */
#define YXC_PAL_RED_MASK 0xf800 /* red, bits 15-11 (0..31) */
#define YXC_PAL_GREEN_MASK 0x07c0 /* green, bits 10-6 (0..31) */
#define YXC_PAL_BLUE_MASK 0x003e /* blue, bits 5-1 (0..31) */

/* When YxPaletteEntryChange and YxPaletteEntryChangeEx realize. */
#define YXC_PAL_SYNC_REALIZE 0 /* the LCD shows the change before the call returns */
#define YXC_PAL_ASYNC_REALIZE 1 /* the firmware realizes it at its next chance */
#define YXC_PAL_NO_REALIZE 2 /* not realized: call YxPaletteRealize later */

/* Channel bits of YxLcdChanFade. */
#define YXC_PALCHAN_RED_BIT 0x4 /* fade red */
#define YXC_PALCHAN_GREEN_BIT 0x2 /* fade green */
#define YXC_PALCHAN_BLUE_BIT 0x1 /* fade blue */

/* Copies the firmware's logical palette (the power-on palette until a
   program changes it) into the library's two copies. Call it once before
   the other palette calls; the fades need it (see above). */
void YxPaletteInit(void);
/* A new palette (1024 bytes from yx_mem_func.malloc, give it back with
   YxPaletteDelete) holding the first entry_num entries (at most 256) of
   pal_entry, bit 0 of each cleared, also in the caller's array; the other
   entries are 0. Null when the heap is exhausted; with a null pal_entry an
   all-zero palette. It is not selected. */
YX_HPALETTE YxPaletteCreate(int entry_num, YX_PALETTEENTRY* pal_entry);
/* As YxPaletteCreate from 8-bit components: entry i is (peRed >> 3) << 11 |
   (peGreen >> 3) << 6 | (peBlue >> 3) << 1, with bit 0 set when peFlags is
   non-zero. */
YX_HPALETTE YxPaletteCreateEx(int entry_num, YX_LOGPALENTRY* pal_entry);
/* Gives a created palette back to the heap. Result 1, or 0 for null. */
int YxPaletteDelete(YX_HPALETTE hPal);
/* Makes pal_new the logical palette and the library's selected palette;
   nothing is shown until YxPaletteRealize (or a fade). Result a new palette
   holding the previous logical palette (delete it when done), or null when
   pal_new is null, the firmware has no logical palette, or the heap has no
   block for the copy (the selection still happens then). */
YX_HPALETTE YxPaletteSelect(YX_HPALETTE pal_new);
/* Shows the logical palette on the LCD now and makes it the fades' current
   palette. Result 1, or 0 when the firmware has no logical palette. */
unsigned YxPaletteRealize(void);
/* Changes entries pal_offset .. pal_offset + entry_num - 1 (cut at 255) of
   the logical palette and of both library copies to pal_entry's values with
   bit 0 set, then realizes as flag says (YXC_PAL_*). Result 1, or 0 (nothing
   changed) when pal_offset is outside 0..255 or pal_entry is null. */
int YxPaletteEntryChange(int pal_offset, int entry_num, YX_PALETTEENTRY* pal_entry, int flag);
/* As YxPaletteEntryChange from 8-bit components (converted as in
   YxPaletteCreateEx, bit 0 from peFlags). */
int YxPaletteEntryChangeEx(int pal_offset, int entry_num, YX_LOGPALENTRY* pal_entry, int flag);
/* The firmware's LCD palette (what the panel shows): 256 words. */
YX_HPALETTE YxRegPalGet(void);
/* The firmware's logical palette: 256 words; null when there is none. */
YX_HPALETTE YxLogPalGet(void);
/* One fade step of the shown palette, entry by entry, |fade_step| units a
   component (at most 62). Positive steps raise each component below the
   target (old_pal, or the selected palette when null) by one a unit; once
   all three reached it, all three rise on towards white (31). Negative steps
   lower towards the target and then on to black. The logical palette stays
   the program's. Result the number of entries that changed: 0 means the
   fade has ended (fade_step 0 does nothing and gives 0). Call it once a
   frame until it returns 0. Needs YxPaletteInit first. */
int YxLcdFade(int fade_step, YX_HPALETTE old_pal);
/* Moves the components chosen in chan (YXC_PALCHAN_* bits) of every shown
   entry by |fade_step| units up (positive, towards 31) or down (negative,
   towards 0), without a target; old_pal is not used. Result the number of
   entries that changed, 0 when none did. */
int YxLcdChanFade(int fade_step, int chan, YX_HPALETTE old_pal);
/* Moves every component of the shown palette one unit towards basic_pal (the
   selected palette when null). Result the number of entries that still
   differ from it: 0 once the palette has arrived. */
int YxLcdFadeNormalize(YX_HPALETTE basic_pal);
/* Shows old_pal (the selected palette when null) at once and makes it the
   selected and logical palette; ends any fade. */
void YxLcdNoFade(YX_HPALETTE old_pal);

YX_END_C

#endif
