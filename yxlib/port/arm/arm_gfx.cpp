// The portable blitters and glyph output are shared with the host port,
// where every firmware call is an interrupt point of the virtual machine.
// On the processor interrupts arrive by themselves: the point is empty.
#include "yxhost.h"

void yxhost_irq_point(void) {}
