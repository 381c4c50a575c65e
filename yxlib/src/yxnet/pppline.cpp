/* pppline: the loop-back line driver. Every byte sent goes straight back
   into PPP; nothing marks the line connected, so it reports speed 0 and
   state 1 (down). */
#include "yxnet/yxnet_internal.h"

struct com_line* line_ptrs[MAXNETS];
int pl_connected[MAXNETS];

static int valid_unit(int unit) { return unit >= 0 && unit < MAXNETS; }

int pl_connect(int unit, struct com_line* lineptr) {
    if (!valid_unit(unit)) return 0;
    line_ptrs[unit] = lineptr;
    lcp_lowerup(unit);
    return 0;
}

int pl_hangup(int unit) {
    if (valid_unit(unit)) pl_connected[unit] = 0;
    return 0;
}

int pl_putc(int unit, int byte) {
    pppinput(unit, byte);
    return 0;
}

int pl_write(int unit, unsigned char* block, int length) {
    for (int i = 0; block && i < length; ++i) pl_putc(unit, block[i]);
    return 0;
}

int pl_speed(int unit) { return valid_unit(unit) && pl_connected[unit] ? 28800 : 0; }

int pl_state(int unit) { return valid_unit(unit) && pl_connected[unit] ? 0 : 1; }
