/* Card events of the chip side, passed on to the file system. Kept apart
   so the block layer links without the file system above it. */
#include "yxstdio/media_internal.h"

YX_BEGIN_C

void SMLCBCardInserted(udword drv_no) {
    SMCBCardInserted(drv_no);
}

void SMLCBCardEjected(udword drv_no) {
    sm_LPTMarkUninitialized(drv_no);
    SMCBCardEjected(drv_no);
}

YX_END_C
