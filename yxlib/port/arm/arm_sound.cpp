// The console's sound hardware on the emulated board. The board has no
// device wired to the kit's sound service yet: the hardware refuses every
// rate, so YxPcmInit reports it, and nothing plays.
#include "arm_sound.h"

#include "yxfw_sound.h"

namespace {

short s_sndbuf[2][YXFW_SNDBUF_UNITS];

}  // namespace

int swi_iis_operate(tag_iis_info*) { return 0; }

void swi_set_sndbuffer(short** bufs, int) {
    bufs[0] = s_sndbuf[0];
    bufs[1] = s_sndbuf[1];
}

void _YxIsrSound(void) {}

void yxarm_sound_interrupts(void) {}
void yxarm_sound_at_exit(void) {}
