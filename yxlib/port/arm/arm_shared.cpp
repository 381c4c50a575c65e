// The ARM port shares the portable pieces of the host port (blitters, glyph
// output, mixing kernels, the card slot). On the host every firmware call
// is an interrupt point of the virtual machine; on the processor interrupts
// arrive by themselves, so the point is empty.
#include "yxhost.h"

void yxhost_irq_point(void) {}

// The tracking allocator of the workbench build has no user on the console:
// closing a card image has nothing of it to release.
extern "C" void yxsmc_free_all(void) {}
