/* What the shared firmware code asks of the port it runs in. */
#ifndef FW_PORT_H
#define FW_PORT_H

#include "yxtypes.h"

YX_BEGIN_C

/* An interrupt point: every firmware service calls it on entry. The host
   port delivers its virtual interrupts there; on the processor interrupts
   arrive by themselves and the point is empty. */
void yxhost_irq_point(void);

YX_END_C

#endif
