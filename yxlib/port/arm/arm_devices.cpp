// The console's other firmware services on the emulated board, where the
// board has no such device wired to the kit: the LCD and its palettes live
// in memory only, the sound hardware refuses every rate (so YxPcmInit
// reports it), the card slot holds a card image in memory when the program
// puts one in (yxhost_card_insert_memory), and the network has no line.
#include <string.h>

#include "card_slot.h"
#include "yxfw_card.h"
#include "yxfw_gfx.h"
#include "yxfw_sound.h"
#include "yxgraphic.h"

namespace {

unsigned int s_lcd_pal[256];
unsigned int s_log_pal[256];
YXDRAWSURFACE* s_shown;
short s_sndbuf[2][YXFW_SNDBUF_UNITS];

}  // namespace

void swi_pal_addr_get(YX_HPALETTE* p_lcd, YX_HPALETTE* p_log) {
    if (p_lcd) *p_lcd = s_lcd_pal;
    if (p_log) *p_log = s_log_pal;
}

void swi_pal_oper(int op, int) {
    if (op == 1 || op == 2) memcpy(s_lcd_pal, s_log_pal, sizeof s_lcd_pal);
}

void swi_lcd_surface_set(YXDRAWSURFACE* ptyxds) { s_shown = ptyxds; }
void swi_lcd_surface_flip(YXDRAWSURFACE* ptyxds) {
    if (ptyxds) s_shown = ptyxds;
}

void yxarm_display_init(void) {
    YxSurfaceSet = swi_lcd_surface_set;
    YxSurfaceFlip = swi_lcd_surface_flip;
}

int swi_iis_operate(tag_iis_info*) { return 0; }

void swi_set_sndbuffer(short** bufs, int) {
    bufs[0] = s_sndbuf[0];
    bufs[1] = s_sndbuf[1];
}

void _YxIsrSound(void) {}

int swi_smc_in(void) { return yxhost_card_present(); }

// The board has no clock the file system may read: it stamps its fixed date.
int swi_fs_time(unsigned char*) { return 0; }

void swi_io_oper_set(YXFW_CARD_FN table[YXFW_CARD_ROUTINES]) {
    yxhost_card_fn routines[YXHOST_CARD_ROUTINES];
    yxhost_card_routines(routines);
    for (int i = 0; i < YXFW_CARD_ROUTINES; ++i) table[i] = routines[i];
}
