/* 8-bit drawing (palette indices), palettes and LCD fades. */
#include "yxgraphic.h"

#include <string.h>

#include "yxgraphic/yxgraphic_internal.h"
#include "yxmem.h"

// Draws on 8-bit surfaces and manages the 256-entry palette. Blit calls pack their arguments into
// a request and hand it, with the blitter to use, to the drivers shared with the 16-bit calls. The
// palette calls work on three tables: the service's logical palette, _yx_pal_sys with the
// application's colours, and _yx_pal_reg with the colours last shown. Selecting a palette changes
// the first two, and realizing it copies _yx_pal_sys to _yx_pal_reg. Step fades start from
// _yx_pal_reg and borrow the logical palette to show their result, so YxPaletteInit has to fill
// the copies first.
YX_BEGIN_C

/* ---- Blits and fills ---------------------------------------------------- */

/* The plain and transparent 8-bit calls carry the unrounded surface height
   as the destination line; the blitters round it. */
static int tgpitch8(const YXDRAWSURFACE* s) { return s ? s->buf_h : 0; }

// Returns 0 when clipping leaves nothing and 1 when it drew; the pair at the end of the driver
// call holds these two results in that order.
int YxBitBlt(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int dx, int dy, int width, int height,
             unsigned char* src, int sx, int sy, int imgw, int imgh) {
    _yx_blit_req req = _yx_make_req(yxtag, ptyxds, dx, dy, width, height, src, sx, sy, imgw, imgh, 0);
    return _yx_blit_checked(&req, 1, 0, _YxClipCheck, BgMakerBitBlt, tgpitch8(ptyxds), {0, 1});
}

int YxBitLRBlt(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int dx, int dy, int width, int height,
               unsigned char* src, int sx, int sy, int imgw, int imgh) {
    _yx_blit_req req = _yx_make_req(yxtag, ptyxds, dx, dy, width, height, src, sx, sy, imgw, imgh, 0);
    return _yx_blit_checked(&req, 1, 1, _YxClipCheck, BgMakerLRBlt, tgpitch8(ptyxds), {0, 1});
}

// Up-down blits take the other driver, which clips in the library, so neither a clip check nor a
// destination line is passed.
int YxBitUDBlt(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int dx, int dy, int width, int height,
               unsigned char* src, int sx, int sy, int imgw, int imgh) {
    _yx_blit_req req = _yx_make_req(yxtag, ptyxds, dx, dy, width, height, src, sx, sy, imgw, imgh, 0);
    return _yx_blit_updown(&req, 1, BgMakerUDBlt, {0, 1});
}

// The results differ from YxBitBlt: 0 means drawn here, and an empty clip gives
// YXC_DRAW_ERR_UNKNOWN. Callers can't test all blits the same way.
int YxTransBlt(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int dx, int dy, int width, int height,
               unsigned char* src, int sx, int sy, int imgw, int imgh, unsigned char color) {
    _yx_blit_req req =
        _yx_make_req(yxtag, ptyxds, dx, dy, width, height, src, sx, sy, imgw, imgh, color);
    return _yx_blit_checked(&req, 1, 0, _YxClipCheck, BgMakerTransBlt, tgpitch8(ptyxds),
                            {YXC_DRAW_ERR_UNKNOWN, 0});
}

// Unlike YxTransBlt, this one reports 1 for drawn and 0 for nothing left.
int YxTransLRBlt(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int dx, int dy, int width, int height,
                 unsigned char* src, int sx, int sy, int imgw, int imgh, unsigned char color) {
    _yx_blit_req req =
        _yx_make_req(yxtag, ptyxds, dx, dy, width, height, src, sx, sy, imgw, imgh, color);
    return _yx_blit_checked(&req, 1, 1, _YxClipCheck, BgMakerTransLRBlt, tgpitch8(ptyxds), {0, 1});
}

// Gives 0 both when it drew and when nothing was left after clipping, so the result can't tell
// these cases apart.
int YxTransUDBlt(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int dx, int dy, int width, int height,
                 unsigned char* src, int sx, int sy, int imgw, int imgh, unsigned char color) {
    _yx_blit_req req =
        _yx_make_req(yxtag, ptyxds, dx, dy, width, height, src, sx, sy, imgw, imgh, color);
    return _yx_blit_updown(&req, 1, BgMakerTransUDBlt, {0, 0});
}

int YxRectFill(YXDRAWTAG* yxtag, YXDRAWSURFACE* ptyxds, int dx, int dy, int width, int height,
               unsigned char color) {
    return _yx_rect_fill(yxtag, ptyxds, dx, dy, width, height, color, 1, BgMakerFillColor);
}

void YxRectDraw(YXDRAWSURFACE* ptyxds, int left, int top, int right, int bottom,
                unsigned char color) {
    _yx_rect_outline(ptyxds, left, top, right, bottom, color, 1, BgMakerFillColor);
}

void YxEllipseDraw(YXDRAWSURFACE* ptyxds, int xS, int yS, int w, int h, unsigned char color) {
    if (!ptyxds || !ptyxds->ptbuffer || !_yx_depth_matches(ptyxds, 1)) return;
    int a = w / 2;
    int b = h / 2;
    // The service takes a centre and half axes, while the caller gives a corner and a size.
    // Halving drops the odd pixel: xS 10 and w 101 give centre 60 and half axis 50. The sum is
    // formed in 64 bits, since xS + a can leave the int range.
    BgMakerEllipse(ptyxds, _yx_clamp_int((long long)xS + a), _yx_clamp_int((long long)yS + b), a, b,
                   color);
}

/* ---- Palettes ----------------------------------------------------------- */

unsigned int _yx_pal_sys[256];
unsigned int _yx_pal_reg[256];

// Every table copy moves this many bytes, so any palette passed in as a whole must have all 256
// entries.
static const unsigned PAL_BYTES = 256 * sizeof(unsigned int);

static int comp_r(unsigned v) { return (int)(v >> 11) & 31; }
static int comp_g(unsigned v) { return (int)(v >> 6) & 31; }
static int comp_b(unsigned v) { return (int)(v >> 1) & 31; }
// Packs three components of 0..31 and sets bit 0; (31, 16, 0) becomes 0xFC01. The components
// aren't masked, so a value outside that range would spill into its neighbours.
static unsigned make_entry(int r, int g, int b) {
    return (unsigned)(r << 11 | g << 6 | b << 1 | 1);
}

// Cuts 8-bit components to 5 bits by dropping the low three: 255 becomes 31, 128 becomes 16 and 7
// becomes 0. Bit 0 follows peFlags instead of being set each time as in make_entry.
static unsigned from_logical(const YX_LOGPALENTRY* e) {
    return (unsigned)((e->peRed >> 3) << 11 | (e->peGreen >> 3) << 6 | (e->peBlue >> 3) << 1 |
                      (e->peFlags ? 1 : 0));
}

static YX_HPALETTE logical_palette(void) {
    YX_HPALETTE lcd = nullptr;
    YX_HPALETTE log = nullptr;
    swi_pal_addr_get(&lcd, &log);
    return log;
}

/* Puts p on the panel, then gives the logical palette back to the
   application's palette. */
static void show_palette(const unsigned int* p) {
    // The panel is loaded from the logical palette, so p has to stand there during the service
    // call. What is put back comes from _yx_pal_sys, not from a saved copy, so that table must be
    // current before a fade.
    YX_HPALETTE log = logical_palette();
    if (log) memmove(log, p, PAL_BYTES);
    swi_pal_oper(1, 0);
    if (log) memmove(log, _yx_pal_sys, PAL_BYTES);
}

// Cleared, so entries a caller doesn't supply stay 0. The caller owns the block.
static YX_HPALETTE new_palette(void) {
    YX_HPALETTE p = (YX_HPALETTE)yx_mem_func.malloc(PAL_BYTES);
    if (p) memset(p, 0, PAL_BYTES);
    return p;
}

/* A palette has 256 entries: longer input is cut, negative counts are 0. */
static int entry_count(int entry_num) {
    if (entry_num < 0) return 0;
    return entry_num > 256 ? 256 : entry_num;
}

// Without a logical palette both copies keep what they held.
void YxPaletteInit(void) {
    YX_HPALETTE log = logical_palette();
    if (!log) return;
    memcpy(_yx_pal_sys, log, PAL_BYTES);
    memcpy(_yx_pal_reg, log, PAL_BYTES);
}

// Returns a new palette that the caller releases with YxPaletteDelete, or null when memory runs
// out. A null pal_entry gives an all-zero palette whatever entry_num says.
YX_HPALETTE YxPaletteCreate(int entry_num, YX_PALETTEENTRY* pal_entry) {
    YX_HPALETTE p = new_palette();
    if (!p || !pal_entry) return p;
    int n = entry_count(entry_num);
    for (int i = 0; i < n; i++) {
        // Bit 0 is cleared in the caller's array too, so the array must be writable.
        pal_entry[i] = (YX_PALETTEENTRY)(pal_entry[i] & ~1u);
        p[i] = pal_entry[i];
    }
    return p;
}

YX_HPALETTE YxPaletteCreateEx(int entry_num, YX_LOGPALENTRY* pal_entry) {
    YX_HPALETTE p = new_palette();
    if (!p || !pal_entry) return p;
    int n = entry_count(entry_num);
    for (int i = 0; i < n; i++) p[i] = from_logical(&pal_entry[i]);
    return p;
}

int YxPaletteDelete(YX_HPALETTE hPal) {
    if (!hPal) return 0;
    yx_mem_func.free(hPal);
    return 1;
}

// Makes pal_new the application's palette and returns a copy of the former one, which the caller
// must delete. Null doesn't prove that nothing happened: if only the copy can't be allocated, the
// switch still takes place. The panel isn't updated here; that is left to YxPaletteRealize.
YX_HPALETTE YxPaletteSelect(YX_HPALETTE pal_new) {
    YX_HPALETTE log = logical_palette();
    if (!pal_new || !log) return nullptr;
    YX_HPALETTE old = (YX_HPALETTE)yx_mem_func.malloc(PAL_BYTES);
    if (old) memcpy(old, log, PAL_BYTES);
    // memmove, because pal_new may be the logical palette itself, as handed out by YxLogPalGet.
    memmove(log, pal_new, PAL_BYTES);
    memmove(_yx_pal_sys, pal_new, PAL_BYTES);
    return old;
}

unsigned YxPaletteRealize(void) {
    swi_pal_oper(1, 0);
    if (!logical_palette()) return 0;
    memcpy(_yx_pal_reg, _yx_pal_sys, PAL_BYTES);
    return 1;
}

// Any other flag shows nothing yet; the new entries then wait in the tables for a later realize.
static void realize_by_flag(int flag) {
    if (flag == YXC_PAL_SYNC_REALIZE) swi_pal_oper(1, 0);
    else if (flag == YXC_PAL_ASYNC_REALIZE) swi_pal_oper(2, 0);
}

/* Stores v as entry idx of the logical palette and both library copies. */
static void set_entry_everywhere(YX_HPALETTE log, int idx, unsigned v) {
    if (log) log[idx] = v;
    _yx_pal_sys[idx] = v;
    // Changed even if the caller doesn't realize, so the next fade starts from the new colour.
    _yx_pal_reg[idx] = v;
}

/* Entries before the table are refused like those past it. */
static int change_range(int pal_offset, int entry_num) {
    // -1 means refused, while 0 is a valid empty change. Offset 250 with 10 entries gives 6.
    // Comparing with 256 - pal_offset avoids a sum that could overflow.
    if (pal_offset < 0 || pal_offset >= 256) return -1;
    if (entry_num < 0) return 0;
    return entry_num > 256 - pal_offset ? 256 - pal_offset : entry_num;
}

int YxPaletteEntryChange(int pal_offset, int entry_num, YX_PALETTEENTRY* pal_entry, int flag) {
    int n = change_range(pal_offset, entry_num);
    if (n < 0 || !pal_entry) return 0;
    YX_HPALETTE log = logical_palette();
    // Bit 0 is set here, the opposite of YxPaletteCreate.
    for (int i = 0; i < n; i++) set_entry_everywhere(log, pal_offset + i, pal_entry[i] | 1u);
    realize_by_flag(flag);
    return 1;
}

int YxPaletteEntryChangeEx(int pal_offset, int entry_num, YX_LOGPALENTRY* pal_entry, int flag) {
    int n = change_range(pal_offset, entry_num);
    if (n < 0 || !pal_entry) return 0;
    YX_HPALETTE log = logical_palette();
    for (int i = 0; i < n; i++) set_entry_everywhere(log, pal_offset + i, from_logical(&pal_entry[i]));
    realize_by_flag(flag);
    return 1;
}

// Hands out the service's own panel table, not _yx_pal_reg. It wasn't allocated by this library's
// palette calls, so it must not go to YxPaletteDelete.
YX_HPALETTE YxRegPalGet(void) {
    YX_HPALETTE lcd = nullptr;
    YX_HPALETTE log = nullptr;
    swi_pal_addr_get(&lcd, &log);
    return lcd;
}

YX_HPALETTE YxLogPalGet(void) { return logical_palette(); }

/* ---- Fades -------------------------------------------------------------- */

static int clamp31(int v) { return v < 0 ? 0 : (v > 31 ? 31 : v); }

/* Repetitions a fade step asks for. A component moves at most 31 units to
   its target and 31 more to white or black, so beyond 62 repetitions every
   entry stands still: larger steps (up to INT_MAX or INT_MIN) are cut there
   instead of running for hours. */
static const int FADE_SATURATION = 62;
static int fade_repeats(int fade_step) {
    // Widened before the sign is turned, because -INT_MIN doesn't fit an int.
    long long steps = fade_step > 0 ? (long long)fade_step : -(long long)fade_step;
    return steps > FADE_SATURATION ? FADE_SATURATION : (int)steps;
}

/* One repetition of a fade towards (rt, gt, bt): once every component has
   reached the target, all of them move on towards white (dir 1) or black
   (dir -1). */
static void fade_once(int c[3], const int t[3], int dir) {
    // Judged for all three components before any of them moves, so they pass the target together.
    // With dir 1, (30, 10, 10) towards (31, 10, 12) goes to (31, 10, 11), then (31, 10, 12), and
    // only then to (31, 11, 13). A component already at or past its target waits for the others.
    bool reached = true;
    for (int k = 0; k < 3; k++) reached = reached && (dir > 0 ? c[k] >= t[k] : c[k] <= t[k]);
    for (int k = 0; k < 3; k++) {
        if (reached) c[k] = clamp31(c[k] + dir);
        else if (dir > 0 ? c[k] < t[k] : c[k] > t[k]) c[k] += dir;
    }
}

/* Stores the faded entry i and tells whether its word changed. */
static int store_reg(int i, const int c[3]) {
    unsigned v = make_entry(c[0], c[1], c[2]);
    // Whole words are compared, and make_entry sets bit 0, so an entry that had it clear counts as
    // changed once even if its colour stands still.
    int changed = _yx_pal_reg[i] != v;
    _yx_pal_reg[i] = v;
    return changed;
}

static void split(unsigned v, int c[3]) {
    c[0] = comp_r(v);
    c[1] = comp_g(v);
    c[2] = comp_b(v);
}

// Moves the shown palette by |fade_step| units, brighter for a positive step and darker for a
// negative one, and returns how many entries changed. A caller can repeat it until it gets 0, when
// every entry is at rest. Step 0 returns at once without touching the panel.
int YxLcdFade(int fade_step, YX_HPALETTE old_pal) {
    if (fade_step == 0) return 0;
    const unsigned int* target = old_pal ? old_pal : _yx_pal_sys;
    int dir = fade_step > 0 ? 1 : -1;
    int steps = fade_repeats(fade_step);
    int count = 0;
    for (int i = 0; i < 256; i++) {
        int c[3], t[3];
        split(_yx_pal_reg[i], c);
        split(target[i], t);
        for (int s = 0; s < steps; s++) fade_once(c, t, dir);
        count += store_reg(i, c);
    }
    show_palette(_yx_pal_reg);
    return count;
}

int YxLcdChanFade(int fade_step, int chan, YX_HPALETTE old_pal) {
    (void)old_pal; /* a channel fade has no target */
    if (fade_step == 0) return 0;
    int dir = fade_step > 0 ? 1 : -1;
    int steps = fade_repeats(fade_step);
    // Same order as the components from split: red, green, blue.
    const int bits[3] = {YXC_PALCHAN_RED_BIT, YXC_PALCHAN_GREEN_BIT, YXC_PALCHAN_BLUE_BIT};
    int count = 0;
    for (int i = 0; i < 256; i++) {
        int c[3];
        split(_yx_pal_reg[i], c);
        // 31 units cross the whole range, so a single clamped addition replaces the repetitions:
        // 20 with step 40 becomes 20 + 31, clamped to 31.
        for (int k = 0; k < 3; k++)
            if (chan & bits[k]) c[k] = clamp31(c[k] + dir * (steps > 31 ? 31 : steps));
        count += store_reg(i, c);
    }
    show_palette(_yx_pal_reg);
    return count;
}

// Moves each component one unit towards the target, up or down as needed, and returns how many
// entries are still off it. Calling it until it returns 0 takes at most 31 calls.
int YxLcdFadeNormalize(YX_HPALETTE basic_pal) {
    const unsigned int* target = basic_pal ? basic_pal : _yx_pal_sys;
    int count = 0;
    for (int i = 0; i < 256; i++) {
        int c[3], t[3];
        split(_yx_pal_reg[i], c);
        split(target[i], t);
        bool differs = false;
        for (int k = 0; k < 3; k++) {
            if (c[k] < t[k]) c[k]++;
            else if (c[k] > t[k]) c[k]--;
            // Tested after the move: 5 towards 7 becomes 6 and still counts, and the next call
            // reaches 7 and doesn't.
            differs = differs || c[k] != t[k];
        }
        store_reg(i, c);
        count += differs ? 1 : 0;
    }
    show_palette(_yx_pal_reg);
    return count;
}

// Jumps to the palette at once. Unlike the step fades, it also makes old_pal the application's
// palette, so later restores keep it.
void YxLcdNoFade(YX_HPALETTE old_pal) {
    const unsigned int* p = old_pal ? old_pal : _yx_pal_sys;
    // p may be _yx_pal_sys itself, so the copies have to allow overlap.
    memmove(_yx_pal_reg, p, PAL_BYTES);
    memmove(_yx_pal_sys, p, PAL_BYTES);
    YX_HPALETTE log = logical_palette();
    if (log) memmove(log, _yx_pal_sys, PAL_BYTES);
    swi_pal_oper(1, 0);
}

YX_END_C
