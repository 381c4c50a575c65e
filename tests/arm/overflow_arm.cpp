// A thread that runs below its stack block on the processor: the guard
// word at the block's bottom is checked at the next interrupt or switch and
// the program ends with "stack overflow in slot 2" and status 4.
#include "yxlib.h"

namespace {

// One level a millisecond, so the check follows the guard's overwriting
// closely and the recursion does not run far into the heap first.
int deep(int levels) {
    volatile char buf[256];
    for (int i = 0; i < 256; ++i) buf[i] = (char)levels;  // the whole frame is written
    unsigned t = YxTickCountGet();
    while (YxTickCountGet() == t) {
    }
    if (levels == 0) return buf[0];
    return deep(levels - 1) + buf[0];
}

}  // namespace

extern "C" void YxMain(void*) { deep(1 << 20); }
